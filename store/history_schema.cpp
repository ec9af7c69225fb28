// The history's file: recognised by its application id, versioned by user_version.
#include "history_schema.h"

#include "core/finished_test_fields.h"
#include "core/messages.h"
#include "core/running_test_fields.h"

#include <iterator>
#include <span>
#include <string>
#include <string_view>

namespace quarvel::store {
namespace {

/** SQLite's own failures name no history: this one is ours, told apart when it is said. */
constexpr const char* kForeignHistory = "not a history of this program";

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
    // 5 to 6: every change of the typing box, so that a test's figures can be replayed; a test
    // kept before has none.
    "ALTER TABLE tests ADD COLUMN keystroke_log BLOB NOT NULL DEFAULT x'';"
    "ALTER TABLE running_tests ADD COLUMN keystroke_log BLOB NOT NULL DEFAULT x'';",
    // 6 to 7: the contest round a test ran in and how late it began there; a test kept before,
    // or typed outside a round, has none.
    "ALTER TABLE tests ADD COLUMN round_id TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE tests ADD COLUMN start_lateness_ms INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE running_tests ADD COLUMN round_id TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE running_tests ADD COLUMN start_lateness_ms INTEGER NOT NULL DEFAULT 0;",
    // 7 to 8: the key figures (core/key_figure_fields.h), counted from the log at the finish; a
    // test kept before has none. Their columns come from their fields (addedColumns).
    "",
};
static_assert(std::size(kMigrations) == kHistoryVersion);

/** From this version on, a version's new columns are those its fields' descriptions name. */
constexpr int kFirstDescribedVersion = 8;

const char* sqlType(core::FieldType type)
{
    switch (type) {
    case core::FieldType::Text:
        return "TEXT";
    case core::FieldType::Bytes:
        return "BLOB";
    case core::FieldType::Integer:
        return "INTEGER";
    case core::FieldType::Real:
        return "REAL";
    }
    return "BLOB";
}

bool hasColumn(Database& db, const char* table, const char* column)
{
    Statement found(db, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
    found.bind(1, std::string(table));
    found.bind(2, std::string(column));
    found.step();
    return found.integer(0) > 0;
}

/**
 * Adds the table's columns for the fields that came with `version`, as their descriptions say:
 * a field read as something other than NULL before it is that by default. A column the table
 * already has stays as it is.
 */
template <typename Record>
void addColumns(Database& db, const char* table, std::span<const core::RecordField<Record>> fields,
                int version)
{
    for (const core::RecordField<Record>& field : fields) {
        if (field.sinceVersion != version || hasColumn(db, table, field.column))
            continue;
        std::string sql = "ALTER TABLE " + std::string(table) + " ADD COLUMN " + field.column +
                          " " + sqlType(field.type);
        if (std::string_view(field.before) != "NULL")
            sql += " NOT NULL DEFAULT " + std::string(field.before);
        db.execute(sql.c_str());
    }
}

/** Takes the schema from `version` to the next. */
void migrate(Database& db, std::int64_t version)
{
    if (*kMigrations[version] != '\0')
        db.execute(kMigrations[version]);
    const auto next = static_cast<int>(version + 1);
    if (next >= kFirstDescribedVersion) {
        addColumns(db, "tests", core::finishedTestFields(), next);
        addColumns(db, "running_tests", core::runningTestFields(), next);
    }
}

} // namespace

core::AnsiString ansiPath(const std::string& path)
{
    return core::ansiFromUtf8(path);
}

void prepareToWrite(Database& db, const std::string& path)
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
                migrate(db, version);
                db.execute(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
            }
            db.execute("COMMIT");
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

std::int64_t openToRead(Database& db, const std::string& path)
{
    const std::int64_t id = db.integer("PRAGMA application_id");
    const std::int64_t version = db.integer("PRAGMA user_version");
    // An empty file (made ahead, so that a group may write it) is a history with nothing yet.
    if (id == 0 && version == 0 && db.integer("SELECT count(*) FROM sqlite_master") == 0)
        return 0;
    if (id != kApplicationId)
        throw SqliteError(SQLITE_NOTADB, kForeignHistory);
    if (version > kHistoryVersion)
        throw core::Exception(core::messages::historyTooNew(ansiPath(path), version));
    return version;
}

core::Exception unreadable(const std::string& path, const std::string& reason)
{
    return core::Exception(
        core::messages::historyUnreadable(ansiPath(path), core::ansiFromUtf8(reason)));
}

core::Exception unreadable(const std::string& path, const SqliteError& error)
{
    switch (error.code() & 0xFF) {
    case SQLITE_NOTADB:
        return unreadable(path, error.what() == std::string_view(kForeignHistory)
                                    ? "不是本程序的成绩历史 (是其他程序的数据库)"
                                    : "不是成绩历史: 文件不是数据库, 或文件头已损坏");
    case SQLITE_CORRUPT:
        return unreadable(path, "成绩历史已损坏 (数据库文件的内容不完整或被改动)");
    case SQLITE_CANTOPEN:
        return unreadable(path, std::string("无法打开 (") + error.what() + ")");
    case SQLITE_IOERR:
        return unreadable(path, std::string("读取出错 (") + error.what() + ")");
    default:
        return unreadable(path, error.what());
    }
}

bool hasTable(Database& db, const std::string& table)
{
    Statement found(db, "SELECT count(*) FROM sqlite_master WHERE name = ?");
    found.bind(1, table);
    found.step();
    return found.integer(0) > 0;
}

} // namespace quarvel::store
