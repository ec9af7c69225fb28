// The outbox is the tests table less the ids of hall_sent and hall_refused; a history from
// before the contest server has neither table and waits whole.
#include "hall_outbox.h"

#include "core/finished_test_fields.h"
#include "file_path.h"
#include "history_schema.h"
#include "record_columns.h"
#include "sqlite_database.h"

#include <filesystem>

namespace quarvel::store {
namespace {

/** The tests neither taken nor refused by the contest server. */
std::string notSentTests(Database& db)
{
    // A history from before the contest server knows nothing sent or refused yet.
    return std::string(" WHERE 1") +
           (hasTable(db, "hall_sent") ? " AND id NOT IN (SELECT id FROM hall_sent)" : "") +
           (hasTable(db, "hall_refused") ? " AND id NOT IN (SELECT id FROM hall_refused)" : "");
}

/** The condition on the tests that wait for the contest server, finished at or after `?`. */
std::string unsentTestsCondition(Database& db)
{
    return notSentTests(db) + " AND finished_utc >= ?";
}

} // namespace

std::vector<core::FinishedTest> unsentTests(const std::string& path, const std::string& sinceUtc,
                                            int limit)
{
    if (!std::filesystem::exists(filePath(path)))
        return {};
    try {
        Database db(path, Database::Mode::ReadOnly);
        const std::int64_t version = openToRead(db, path);
        if (version == 0)
            return {};
        const auto fields = core::finishedTestFields();
        const std::string sql = "SELECT " + selectedColumns(fields, version) + " FROM tests" +
                                unsentTestsCondition(db) + " ORDER BY rowid LIMIT ?";
        Statement rows(db, sql.c_str());
        rows.bind(1, sinceUtc);
        rows.bind(2, std::int64_t{limit});
        std::vector<core::FinishedTest> tests;
        while (rows.step())
            tests.push_back(recordAt(rows, fields));
        return tests;
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

std::int64_t unsentCount(const std::string& path, const std::string& sinceUtc)
{
    if (!std::filesystem::exists(filePath(path)))
        return 0;
    try {
        Database db(path, Database::Mode::ReadOnly);
        if (openToRead(db, path) == 0)
            return 0;
        const std::string sql = "SELECT count(*) FROM tests" + unsentTestsCondition(db);
        Statement count(db, sql.c_str());
        count.bind(1, sinceUtc);
        count.step();
        return count.integer(0);
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

HallOutbox hallOutbox(const std::string& path, const std::string& sinceUtc)
{
    HallOutbox outbox;
    if (!std::filesystem::exists(filePath(path)))
        return outbox;
    try {
        Database db(path, Database::Mode::ReadOnly);
        if (openToRead(db, path) == 0)
            return outbox;
        const std::string waiting = "SELECT count(*) FROM tests" + unsentTestsCondition(db);
        Statement count(db, waiting.c_str());
        count.bind(1, sinceUtc);
        count.step();
        outbox.waiting = count.integer(0);
        const std::string older =
            "SELECT count(*) FROM tests" + notSentTests(db) + " AND finished_utc < ?";
        Statement kept(db, older.c_str());
        kept.bind(1, sinceUtc);
        kept.step();
        outbox.older = kept.integer(0);
        if (hasTable(db, "hall_refused")) {
            outbox.refused = db.integer("SELECT count(*) FROM hall_refused");
            Statement last(db, "SELECT reason FROM hall_refused ORDER BY rowid DESC LIMIT 1");
            if (last.step())
                outbox.lastRefusal = last.text(0);
        }
        return outbox;
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

void markRefused(HistoryStore& history, const std::string& id, const std::string& refusedUtc,
                 const std::string& reason)
{
    history.write([&](Database& db) {
        Statement refused(db, "INSERT OR REPLACE INTO hall_refused VALUES (?, ?, ?)");
        refused.bind(1, id);
        refused.bind(2, refusedUtc);
        refused.bind(3, reason);
        refused.step();
    });
}

void markSent(HistoryStore& history, const std::vector<std::string>& ids,
              const std::string& sentUtc)
{
    history.write([&](Database& db) {
        // A mark lost to a power cut only sends its test once more, and the server keeps it
        // once: the mark waits for the next checkpoint to reach the disk, not for the disk.
        db.execute("PRAGMA synchronous = NORMAL");
        struct FullAgain
        {
            Database& db;
            ~FullAgain()
            {
                sqlite3_exec(db.handle(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
            }
        } fullAgain{db};
        db.execute("BEGIN IMMEDIATE");
        try {
            Statement sent(db, "INSERT OR IGNORE INTO hall_sent VALUES (?, ?)");
            for (const std::string& id : ids) {
                sent.bind(1, id);
                sent.bind(2, sentUtc);
                sent.step();
                sent.reset();
            }
            db.execute("COMMIT");
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    });
}

} // namespace quarvel::store
