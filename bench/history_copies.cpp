// The copy names its columns from the field table, so that a column the history comes to keep
// is copied too rather than left to its default or, worse, making the copy fail unseen.
#include "history_copies.h"

#include "core/finished_test_fields.h"

#include <map>
#include <stdexcept>

namespace quarvel::bench {

std::string seedCopyStatement()
{
    // What each copy has of its own, i counting the copies from 1; the rest is the seed's.
    static const std::map<std::string, std::string> kVaried = {
        {"id", "'id-' || i"},  {"name", "name || (i % 20000)"}, {"sample_digit", "i % 10"},
        {"score", "i % 3000"}, {"host", "'pc' || (i % 100)"},
    };
    std::string columns;
    std::string values;
    for (const auto& field : core::finishedTestFields()) {
        const auto varied = kVaried.find(field.column);
        columns += (columns.empty() ? "" : ", ") + std::string(field.column);
        values += (values.empty() ? "" : ", ") +
                  (varied != kVaried.end() ? varied->second : std::string(field.column));
    }
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
           " INSERT INTO tests (" +
           columns + ") SELECT " + values + " FROM tests, n WHERE id = 'seed'";
}

void copySeedTest(sqlite3* db, long count)
{
    sqlite3_stmt* copy = nullptr;
    const std::string sql = seedCopyStatement();
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &copy, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_bind_int64(copy, 1, count - 1);
    if (result == SQLITE_OK)
        result = sqlite3_step(copy);
    sqlite3_finalize(copy);
    if (result != SQLITE_DONE)
        throw std::runtime_error(std::string("the history's test was not copied: ") +
                                 sqlite3_errmsg(db));
}

} // namespace quarvel::bench
