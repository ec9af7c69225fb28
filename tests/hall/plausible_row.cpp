// One plausible row for every test that needs one, so that a column the hall comes to require
// is added in one place.
#include "plausible_row.h"

#include <algorithm>

namespace quarvel::testing {

// Starts from a full row of default columns, lets each pair in `changed` override or extend it,
// and joins the result into one INSERT. Values go into the statement as they stand, as SQL text: a
// caller's string needs its own quotes, as in "'pc-07'", and an expression such as now() works
// too.
std::string plausibleInsert(const std::vector<SqlColumn>& changed)
{
    // The figures agree with each other: 1150 correct and 50 wrong bytes make 1200 typed, and 580
    // correct characters in 10 minutes give a speed of 58. A test that changes one may have to
    // change its partners.
    std::vector<SqlColumn> row = {{"id", "gen_random_uuid()"},
                                  {"name", "'张三'"},
                                  {"started_utc", "now() - interval '10 minutes'"},
                                  {"finished_utc", "now()"},
                                  {"minutes", "10"},
                                  {"sample_digit", "3"},
                                  {"sample_sha256", "repeat('a', 64)"},
                                  {"typed_bytes", "1200"},
                                  {"correct_bytes", "1150"},
                                  {"wrong_bytes", "50"},
                                  {"score", "950"},
                                  {"chars_typed", "610"},
                                  {"chars_correct", "580"},
                                  {"speed", "58"},
                                  {"accuracy", "580.0 / 610"},
                                  {"host", "'pc-07'"},
                                  {"typed_every_10s", "'20,41,63'"},
                                  {"status", "'finished'"}};
    for (const auto& [column, value] : changed) {
        const auto same = std::find_if(
            row.begin(), row.end(), [&](const SqlColumn& field) { return field.first == column; });
        // Columns added earlier in this loop are found too, so of two changes to one column the
        // later wins and no column is named twice.
        if (same != row.end())
            same->second = value;
        else
            row.emplace_back(column, value);
    }
    std::string columns;
    std::string values;
    // One pass builds both lists, which keeps each value at the position of its column.
    for (const auto& [column, value] : row) {
        columns += (columns.empty() ? "" : ", ") + column;
        values += (values.empty() ? "" : ", ") + value;
    }
    return "INSERT INTO quarvel_hall.results (" + columns + ") VALUES (" + values + ")";
}

} // namespace quarvel::testing
