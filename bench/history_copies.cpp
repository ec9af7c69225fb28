// The copy names its columns from the field table, so that a column the history comes to keep
// is copied too rather than left to its default or, worse, making the copy fail unseen.
#include "history_copies.h"

#include "core/finished_test_fields.h"

#include <map>
#include <stdexcept>

namespace quarvel::bench {

namespace {

void runCopy(sqlite3* db, const std::string& sql, long copies)
{
    sqlite3_stmt* copy = nullptr;
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &copy, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_bind_int64(copy, 1, copies);
    if (result == SQLITE_OK)
        result = sqlite3_step(copy);
    sqlite3_finalize(copy);
    if (result != SQLITE_DONE)
        throw std::runtime_error(std::string("the history's test was not copied: ") +
                                 sqlite3_errmsg(db));
}

} // namespace

std::string seedCopyStatement(int seeds)
{
    // What each copy has of its own, i counting the copies from 1; the rest is the seed's. A
    // copy of a seed with a log keeps the seed's score, which its log proves.
    static const std::map<std::string, std::string> kVaried = {
        {"id", "'id-' || i"},  {"name", "name || (i % 20000)"}, {"sample_digit", "i % 10"},
        {"score", "i % 3000"}, {"host", "'pc' || (i % 100)"},
    };
    static const std::map<std::string, std::string> kVariedWithLogs = {
        {"id", "'id-' || i"},
        {"name", "name || (i % 20000)"},
        {"host", "'pc' || (i % 100)"},
    };
    const auto& varied = seeds > 0 ? kVariedWithLogs : kVaried;
    std::string columns;
    std::string values;
    for (const auto& field : core::finishedTestFields()) {
        const auto each = varied.find(field.column);
        columns += (columns.empty() ? "" : ", ") + std::string(field.column);
        values += (values.empty() ? "" : ", ") +
                  (each != varied.end() ? each->second : "tests." + std::string(field.column));
    }
    const std::string seed =
        seeds > 0 ? "tests.id = 'seed-' || (i % " + std::to_string(seeds) + ")" : "id = 'seed'";
    // ORDER BY i: the copies lie in the file in the order they are read, seeds taken in turn.
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
           " INSERT INTO tests (" +
           columns + ") SELECT " + values + " FROM n JOIN tests ON " + seed + " ORDER BY i";
}

void copySeedTest(sqlite3* db, long count)
{
    runCopy(db, seedCopyStatement(), count - 1);
}

void copySeedTests(sqlite3* db, long count, int seeds)
{
    runCopy(db, seedCopyStatement(seeds), count - seeds);
}

} // namespace quarvel::bench
