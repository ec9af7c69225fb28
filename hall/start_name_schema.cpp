// A seat may insert the name with its own start (the start's policy ties the row to its login)
// and update nothing of it: what the race view shows of a seat is what the seat said as it
// started, bounded so that no seat fills the server or the view with it.
#include "start_name_schema.h"

#include "core/typist_name.h"

namespace quarvel::hall {

std::string startNameMigration(const std::string& invisibleClass)
{
    return R"sql(
ALTER TABLE quarvel_hall.round_starts
  ADD COLUMN IF NOT EXISTS name text NOT NULL DEFAULT ''
    CONSTRAINT start_name_shows_as_itself CHECK (length(name) <= )sql" +
           std::to_string(core::kLongestName) + " AND name !~ '" + invisibleClass +
           R"sql(');
GRANT INSERT (name) ON quarvel_hall.round_starts TO quarvel_seat;
)sql";
}

} // namespace quarvel::hall
