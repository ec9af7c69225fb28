// The history's file: recognised by its application id, versioned by user_version.
#include "history_store.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/utc_time.h"
#include "sqlite_database.h"
#include "untouched_history.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/stat.h>

namespace quarvel::store {
namespace {

/** "QTYP": marks a SQLite file as this program's history. */
constexpr std::int64_t kApplicationId = 0x51545950;

/** Each step takes the schema from its index's version to the next. */
constexpr const char* kMigrations[] = {
    // 0 to 1: the tests.
    "CREATE TABLE tests ("
    " id TEXT PRIMARY KEY NOT NULL,"
    " name TEXT NOT NULL,"
    " started_utc TEXT NOT NULL,"
    " finished_utc TEXT NOT NULL,"
    " minutes INTEGER NOT NULL,"
    " sample_digit INTEGER,"
    " sample_sha256 TEXT NOT NULL,"
    " typed_bytes INTEGER NOT NULL,"
    " correct_bytes INTEGER NOT NULL,"
    " wrong_bytes INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " chars_typed INTEGER NOT NULL,"
    " chars_correct INTEGER NOT NULL,"
    " speed REAL NOT NULL,"
    " accuracy REAL NOT NULL,"
    " host TEXT NOT NULL,"
    " typed_every_10s TEXT NOT NULL,"
    " status TEXT NOT NULL);"
    "CREATE INDEX tests_by_name ON tests(name, finished_utc);",
    // 1 to 2: the test running now, saved every second; its history row removes it.
    "CREATE TABLE running_tests ("
    " id TEXT PRIMARY KEY NOT NULL,"
    " name BLOB NOT NULL,"
    " minutes INTEGER NOT NULL,"
    " sample_digit INTEGER NOT NULL,"
    " sample_sha256 TEXT NOT NULL,"
    " seconds_left INTEGER NOT NULL,"
    " typed BLOB NOT NULL,"
    " typed_bytes INTEGER NOT NULL,"
    " correct_bytes INTEGER NOT NULL,"
    " wrong_bytes INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " chars_typed INTEGER NOT NULL,"
    " chars_correct INTEGER NOT NULL,"
    " started_ms INTEGER NOT NULL,"
    " typed_every_10s TEXT NOT NULL,"
    " resumed INTEGER NOT NULL);",
    // 2 to 3: the tests a contest server has taken; the others wait to be sent.
    "CREATE TABLE hall_sent (id TEXT PRIMARY KEY NOT NULL, sent_utc TEXT NOT NULL);",
    // 3 to 4: the input-method commits each test refused as too long to be typing.
    "ALTER TABLE tests ADD COLUMN refused_commits INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE running_tests ADD COLUMN refused_commits INTEGER NOT NULL DEFAULT 0;",
    // 4 to 5: the tests a contest server refused for what they hold: set aside, so that they
    // no longer hold up the others, with the server's reason.
    "CREATE TABLE hall_refused (id TEXT PRIMARY KEY NOT NULL, refused_utc TEXT NOT NULL,"
    " reason TEXT NOT NULL);",
};
static_assert(std::size(kMigrations) == kHistoryVersion);

/** A SQLite file of some other program, or one without our mark. */
struct ForeignFile
{
};

core::AnsiString ansiPath(const std::string& path)
{
    return core::ansiFromUtf8(path);
}

/** Checks the file is ours and current, migrating an older one; a newer one is refused. */
void prepare(Database& db, const std::string& path)
{
    const std::int64_t id = db.integer("PRAGMA application_id");
    std::int64_t version = db.integer("PRAGMA user_version");
    if (id == 0 && version == 0 && db.integer("SELECT count(*) FROM sqlite_master") == 0)
        db.execute(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    else if (id != kApplicationId)
        throw ForeignFile{};
    if (version > kHistoryVersion)
        throw core::Exception(core::messages::historyTooNew(ansiPath(path), version));
    // WAL only once the file is known to be ours: the switch rewrites the file's header.
    db.integer("PRAGMA journal_mode = WAL");
    db.execute("PRAGMA synchronous = FULL");
    for (; version < kHistoryVersion; ++version) {
        db.execute("BEGIN IMMEDIATE");
        try {
            // Another writer may have migrated it while this one waited.
            if (db.integer("PRAGMA user_version") == version) {
                db.execute(kMigrations[version]);
                db.execute(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
            }
            db.execute("COMMIT");
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

std::string joinSeries(const std::vector<std::int64_t>& series)
{
    std::string text;
    for (const std::int64_t bytes : series)
        text += (text.empty() ? "" : ",") + std::to_string(bytes);
    return text;
}

std::vector<std::int64_t> splitSeries(std::string_view text)
{
    std::vector<std::int64_t> series;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        std::int64_t bytes = 0;
        at = std::from_chars(at, end, bytes).ptr;
        series.push_back(bytes);
        while (at < end && *at++ != ',') // past the comma (or whatever stands in its place)
            ;
    }
    return series;
}

void insert(Database& db, const core::FinishedTest& t)
{
    db.execute("BEGIN IMMEDIATE");
    try {
        // The same test arriving twice (copied back, sent again) is kept once.
        Statement row(db, "INSERT OR IGNORE INTO tests VALUES "
                          "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        row.bind(1, t.id);
        row.bind(2, t.name);
        row.bind(3, t.startedUtc);
        row.bind(4, t.finishedUtc);
        row.bind(5, std::int64_t{t.minutes});
        if (t.sampleDigit >= 0)
            row.bind(6, std::int64_t{t.sampleDigit});
        else
            row.bindNull(6);
        row.bind(7, t.sampleSha256);
        row.bind(8, t.typedBytes);
        row.bind(9, t.correctBytes);
        row.bind(10, t.wrongBytes);
        row.bind(11, t.score);
        row.bind(12, t.charsTyped);
        row.bind(13, t.charsCorrect);
        row.bind(14, t.speed);
        row.bind(15, t.accuracy);
        row.bind(16, t.host);
        row.bind(17, joinSeries(t.typedEvery10s));
        row.bind(18, t.status);
        row.bind(19, t.refusedCommits);
        row.step();
        // The test has ended: it is no longer one to be taken up again.
        Statement ended(db, "DELETE FROM running_tests WHERE id = ?");
        ended.bind(1, t.id);
        ended.step();
        db.execute("COMMIT");
    } catch (...) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

/** Renames the file (and its WAL files) out of the way; returns the new name. */
std::string setAside(const std::string& path)
{
    namespace fs = std::filesystem;
    std::string stamp = core::isoUtc(core::SystemUtcClock().unixMilliseconds()).substr(0, 19);
    for (char& c : stamp)
        if (c == ':')
            c = '-';
    std::string target = path + ".set-aside-" + stamp;
    for (int n = 2; fs::exists(target); ++n)
        target = path + ".set-aside-" + stamp + "-" + std::to_string(n);
    std::error_code error;
    fs::rename(path, target, error);
    if (error)
        throw core::Exception(
            core::messages::historyNotWritten(ansiPath(path), core::ansiFromUtf8(error.message())));
    for (const char* suffix : {"-wal", "-shm"})
        if (fs::exists(path + suffix, error))
            fs::rename(path + suffix, target + suffix, error);
    return target;
}

} // namespace

namespace {

/**
 * Checks a history opened to be read, refusing a file that is not one of ours or is too new;
 * returns its version, 0 for one being made (its first tables not yet committed).
 */
std::int64_t openToRead(Database& db, const std::string& path)
{
    const std::int64_t id = db.integer("PRAGMA application_id");
    const std::int64_t version = db.integer("PRAGMA user_version");
    // An empty file (made ahead, so that a group may write it) is a history with nothing yet.
    if (id == 0 && version == 0 && db.integer("SELECT count(*) FROM sqlite_master") == 0)
        return 0;
    if (id != kApplicationId)
        throw SqliteError(SQLITE_NOTADB, "not a history of this program");
    if (version > kHistoryVersion)
        throw core::Exception(core::messages::historyTooNew(ansiPath(path), version));
    return version;
}

/**
 * A history marked as ours whose tables are not in the file: the program made them in its
 * -wal, and the file was copied while the program ran, without that -wal.
 */
constexpr const char* kTablesInMissingWal =
    "文件中没有成绩表: 它是在打字程序运行时复制的, 而成绩还在没有一起复制的 History.db-wal 中; "
    "请在打字程序退出后再复制 History.db, 或把 History.db-wal 一起复制";

core::Exception unreadable(const std::string& path, const std::string& reason)
{
    return core::Exception(
        core::messages::historyUnreadable(ansiPath(path), core::ansiFromUtf8(reason)));
}

} // namespace

HistoryStore::HistoryStore(std::string path, int busyMs) : m_path(std::move(path)), m_busyMs(busyMs)
{
}

HistoryStore::~HistoryStore() = default;

Database& HistoryStore::connection()
{
    // A file set aside, replaced or deleted since: the path is opened again.
    struct stat now
    {
    };
    if (m_open && (::stat(m_path.c_str(), &now) != 0 || now.st_dev != m_openDevice ||
                   now.st_ino != m_openInode))
        m_open.reset();
    if (!m_open) {
        auto db = std::make_unique<Database>(m_path, Database::Mode::Create, m_busyMs);
        prepare(*db, m_path);
        if (::stat(m_path.c_str(), &now) == 0) {
            m_openDevice = now.st_dev;
            m_openInode = now.st_ino;
        }
        m_open = std::move(db);
    }
    return *m_open;
}

void HistoryStore::write(const std::function<void(Database&)>& change)
{
    std::string setAsideAs;
    for (int attempt = 0;; ++attempt) {
        bool damaged = false;
        try {
            change(connection());
        } catch (const ForeignFile&) {
            m_open.reset();
            damaged = true;
        } catch (const SqliteError& error) {
            m_open.reset();
            if (!error.damaged() || attempt > 0)
                throw core::Exception(core::messages::historyNotWritten(
                    ansiPath(m_path), core::ansiFromUtf8(error.what())));
            damaged = true;
        }
        if (!damaged)
            break;
        if (attempt > 0)
            throw core::Exception(core::messages::historyNotWritten(
                ansiPath(m_path), core::ansiFromUtf8("file is not a database")));
        // Nothing of the old file is overwritten: it keeps its bytes under a new name.
        setAsideAs = setAside(m_path);
    }
    if (!setAsideAs.empty())
        throw core::Exception(
            core::messages::historySetAside(ansiPath(m_path), ansiPath(setAsideAs)));
}

void HistoryStore::append(const core::FinishedTest& test)
{
    write([&](Database& db) { insert(db, test); });
}

void HistoryStore::saveRunning(const core::RunningTest& t)
{
    write([&](Database& db) {
        // One statement, one transaction: the row is there whole, or as it was before.
        Statement row(db, "INSERT OR REPLACE INTO running_tests VALUES "
                          "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        row.bind(1, t.id);
        row.bindBlob(2, t.name);
        row.bind(3, std::int64_t{t.minutes});
        row.bind(4, std::int64_t{t.sampleDigit});
        row.bind(5, t.sampleSha256);
        row.bind(6, std::int64_t{t.secondsLeft});
        row.bindBlob(7, t.typed);
        row.bind(8, t.typedBytes);
        row.bind(9, t.correctBytes);
        row.bind(10, t.wrongBytes);
        row.bind(11, t.score);
        row.bind(12, t.charsTyped);
        row.bind(13, t.charsCorrect);
        row.bind(14, t.startedUtc);
        row.bind(15, joinSeries(t.typedEvery10s));
        row.bind(16, std::int64_t{t.resumed ? 1 : 0});
        row.bind(17, t.refusedCommits);
        row.step();
    });
}

std::optional<core::RunningTest>
HistoryStore::unfinished(const std::string& path,
                         const std::function<bool(const std::string& id)>& claim)
{
    if (!std::filesystem::exists(path))
        return std::nullopt;
    try {
        Database db(path, Database::Mode::ReadOnly);
        const std::int64_t version = openToRead(db, path);
        if (version < 2)
            return std::nullopt; // made before tests were saved while they ran
        const std::string sql =
            "SELECT id, name, minutes, sample_digit, sample_sha256, seconds_left,"
            " typed, typed_bytes, correct_bytes, wrong_bytes, score, chars_typed,"
            " chars_correct, started_ms, typed_every_10s, resumed, " +
            std::string(version >= 4 ? "refused_commits" : "0") +
            " FROM running_tests ORDER BY rowid DESC";
        Statement row(db, sql.c_str());
        // The newest first; one that another copy of the program runs right now is passed by.
        while (row.step()) {
            const std::string id = row.text(0);
            if (claim && !claim(id))
                continue;
            core::RunningTest t;
            t.id = id;
            t.name = row.text(1);
            t.minutes = static_cast<std::int32_t>(row.integer(2));
            t.sampleDigit = static_cast<int>(row.integer(3));
            t.sampleSha256 = row.text(4);
            t.secondsLeft = static_cast<std::int32_t>(row.integer(5));
            t.typed = row.text(6);
            t.typedBytes = row.integer(7);
            t.correctBytes = row.integer(8);
            t.wrongBytes = row.integer(9);
            t.score = row.integer(10);
            t.charsTyped = row.integer(11);
            t.charsCorrect = row.integer(12);
            t.startedUtc = row.integer(13);
            t.typedEvery10s = splitSeries(row.text(14));
            t.resumed = row.integer(15) != 0;
            t.refusedCommits = row.integer(16);
            return t;
        }
        return std::nullopt;
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

std::vector<std::int64_t> HistoryStore::curveOf(const std::string& path, const std::string& id)
{
    try {
        UntouchedHistory file(path);
        Database& db = file.database();
        if (openToRead(db, path) == 0)
            return {};
        Statement row(db, "SELECT typed_every_10s FROM tests WHERE id = ?");
        row.bind(1, id);
        return row.step() ? splitSeries(row.text(0)) : std::vector<std::int64_t>();
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

namespace {

/**
 * Hands every test the statement gives to `take`; the statement selects the tests table's
 * columns in their order.
 */
template <typename Take> void eachTest(Statement& rows, Take&& take)
{
    while (rows.step()) {
        core::FinishedTest t;
        t.id = rows.text(0);
        t.name = rows.text(1);
        t.startedUtc = rows.text(2);
        t.finishedUtc = rows.text(3);
        t.minutes = static_cast<std::int32_t>(rows.integer(4));
        t.sampleDigit = rows.isNull(5) ? -1 : static_cast<int>(rows.integer(5));
        t.sampleSha256 = rows.text(6);
        t.typedBytes = rows.integer(7);
        t.correctBytes = rows.integer(8);
        t.wrongBytes = rows.integer(9);
        t.score = rows.integer(10);
        t.charsTyped = rows.integer(11);
        t.charsCorrect = rows.integer(12);
        t.speed = rows.real(13);
        t.accuracy = rows.real(14);
        t.host = rows.text(15);
        t.typedEvery10s = splitSeries(rows.text(16));
        t.status = rows.text(17);
        t.refusedCommits = rows.integer(18);
        take(std::move(t));
    }
}

/** Appends every test the statement gives to `tests`. */
void appendTests(Statement& rows, std::vector<core::FinishedTest>& tests)
{
    eachTest(rows, [&](core::FinishedTest&& t) { tests.push_back(std::move(t)); });
}

/** A history read as it is, never migrated: one older than the count of refusals has none. */
std::string refusedCommitsColumn(std::int64_t version)
{
    return version >= 4 ? "refused_commits" : "0";
}

std::string allColumns(std::int64_t version)
{
    return "SELECT id, name, started_utc, finished_utc, minutes, sample_digit, sample_sha256,"
           " typed_bytes, correct_bytes, wrong_bytes, score, chars_typed, chars_correct, speed,"
           " accuracy, host, typed_every_10s, status, " +
           refusedCommitsColumn(version) + " FROM tests";
}

bool hasTable(Database& db, const std::string& table)
{
    Statement found(db, "SELECT count(*) FROM sqlite_master WHERE name = ?");
    found.bind(1, table);
    found.step();
    return found.integer(0) > 0;
}

/** The tests neither taken nor refused by the contest server. */
std::string notSentTests(Database& db)
{
    // A history from before the contest server knows nothing sent or refused yet.
    return std::string(" WHERE 1") +
           (hasTable(db, "hall_sent") ? " AND id NOT IN (SELECT id FROM hall_sent)" : "") +
           (hasTable(db, "hall_refused") ? " AND id NOT IN (SELECT id FROM hall_refused)" : "");
}

/** The condition on the tests that wait for the contest server, finished at or after `?`. */
std::string unsentTests(Database& db)
{
    return notSentTests(db) + " AND finished_utc >= ?";
}

} // namespace

std::vector<core::FinishedTest> HistoryStore::read(const std::string& path, Detail detail)
{
    std::vector<core::FinishedTest> tests;
    // Reserved ahead: a history of 100,000 tests grown by doubling moved 66 MB about.
    forEach(
        path, detail, [&](std::size_t count) { tests.reserve(count); },
        [&](core::FinishedTest&& test) { tests.push_back(std::move(test)); });
    return tests;
}

void HistoryStore::forEach(const std::string& path, Detail detail,
                           const std::function<void(std::size_t count)>& expect,
                           const std::function<void(core::FinishedTest&& test)>& take)
{
    try {
        UntouchedHistory file(path);
        Database& db = file.database();
        const std::int64_t version = openToRead(db, path);
        if (version == 0) {
            if (db.integer("PRAGMA application_id") == kApplicationId)
                throw unreadable(path, kTablesInMissingWal);
            return;
        }
        const std::string all = allColumns(version) + " ORDER BY rowid";
        const std::string brief =
            "SELECT id, name, started_utc, finished_utc, minutes, sample_digit, '',"
            " typed_bytes, correct_bytes, wrong_bytes, score, chars_typed,"
            " chars_correct, speed, accuracy, '', '', status, " +
            refusedCommitsColumn(version) + " FROM tests ORDER BY rowid";
        Statement rows(db, detail == Detail::Full ? all.c_str() : brief.c_str());
        expect(static_cast<std::size_t>(db.integer("SELECT count(*) FROM tests")));
        eachTest(rows, take);
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

std::vector<core::FinishedTest> HistoryStore::unsent(const std::string& path,
                                                     const std::string& sinceUtc, int limit)
{
    if (!std::filesystem::exists(path))
        return {};
    try {
        Database db(path, Database::Mode::ReadOnly);
        const std::int64_t version = openToRead(db, path);
        if (version == 0)
            return {};
        const std::string sql = allColumns(version) + unsentTests(db) + " ORDER BY rowid LIMIT ?";
        Statement rows(db, sql.c_str());
        rows.bind(1, sinceUtc);
        rows.bind(2, std::int64_t{limit});
        std::vector<core::FinishedTest> tests;
        appendTests(rows, tests);
        return tests;
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

std::int64_t HistoryStore::unsentCount(const std::string& path, const std::string& sinceUtc)
{
    if (!std::filesystem::exists(path))
        return 0;
    try {
        Database db(path, Database::Mode::ReadOnly);
        if (openToRead(db, path) == 0)
            return 0;
        const std::string sql = "SELECT count(*) FROM tests" + unsentTests(db);
        Statement count(db, sql.c_str());
        count.bind(1, sinceUtc);
        count.step();
        return count.integer(0);
    } catch (const SqliteError& error) {
        throw unreadable(path, error.what());
    }
}

HallOutbox HistoryStore::outbox(const std::string& path, const std::string& sinceUtc)
{
    HallOutbox outbox;
    if (!std::filesystem::exists(path))
        return outbox;
    try {
        Database db(path, Database::Mode::ReadOnly);
        if (openToRead(db, path) == 0)
            return outbox;
        const std::string waiting = "SELECT count(*) FROM tests" + unsentTests(db);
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

void HistoryStore::markRefused(const std::string& id, const std::string& refusedUtc,
                               const std::string& reason)
{
    write([&](Database& db) {
        Statement refused(db, "INSERT OR REPLACE INTO hall_refused VALUES (?, ?, ?)");
        refused.bind(1, id);
        refused.bind(2, refusedUtc);
        refused.bind(3, reason);
        refused.step();
    });
}

void HistoryStore::markSent(const std::vector<std::string>& ids, const std::string& sentUtc)
{
    write([&](Database& db) {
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
