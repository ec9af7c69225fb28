// A seat's figures are outside input to the organiser: each key figure is held to what a test
// can give, as the other figures are, so that no seat ranks with a figure no typist reaches. A
// column a hall already has (one set back to an older version by hand) is kept as it is.
#include "key_figures_schema.h"

namespace quarvel::hall {

std::string keyFiguresMigration()
{
    return R"sql(
ALTER TABLE quarvel_hall.results
  ADD COLUMN IF NOT EXISTS keys_a_second double precision CHECK (keys_a_second BETWEEN 0 AND 1000),
  ADD COLUMN IF NOT EXISTS keys_a_character double precision CHECK (keys_a_character BETWEEN 0 AND 1000000),
  ADD COLUMN IF NOT EXISTS corrections bigint CHECK (corrections BETWEEN 0 AND 1000000000),
  ADD COLUMN IF NOT EXISTS backspaces bigint CHECK (backspaces BETWEEN 0 AND 1000000000),
  ADD COLUMN IF NOT EXISTS key_accuracy double precision CHECK (key_accuracy BETWEEN 0 AND 1);
GRANT INSERT (keys_a_second, keys_a_character, corrections, backspaces, key_accuracy)
  ON quarvel_hall.results TO quarvel_seat;
)sql";
}

} // namespace quarvel::hall
