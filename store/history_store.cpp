// The history's writes: each test and each save of a running test walk their table of fields.
#include "history_store.h"

#include "core/finished_test_fields.h"
#include "core/messages.h"
#include "core/running_test_fields.h"
#include "core/utc_time.h"
#include "file_identity.h"
#include "file_path.h"
#include "record_columns.h"
#include "sqlite_database.h"

#include <filesystem>

namespace quarvel::store {
namespace {

void insert(Database& db, const core::FinishedTest& t)
{
    static const std::string kInsert = "INSERT OR IGNORE INTO tests (" +
                                       columnNames(core::finishedTestFields()) + ") VALUES (" +
                                       placeholders(core::finishedTestFields().size()) + ")";
    db.execute("BEGIN IMMEDIATE");
    try {
        // The same test arriving twice (copied back, sent again) is kept once.
        Statement row(db, kInsert.c_str());
        bindRecord(row, core::finishedTestFields(), t);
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
    for (int n = 2; fs::exists(filePath(target)); ++n)
        target = path + ".set-aside-" + stamp + "-" + std::to_string(n);
    std::error_code error;
    fs::rename(filePath(path), filePath(target), error);
    if (error)
        throw core::Exception(
            core::messages::historyNotWritten(ansiPath(path), core::ansiFromUtf8(error.message())));
    for (const char* suffix : {"-wal", "-shm"})
        if (fs::exists(filePath(path + suffix), error))
            fs::rename(filePath(path + suffix), filePath(target + suffix), error);
    return target;
}

} // namespace

HistoryStore::HistoryStore(std::string path, int busyMs) : m_path(std::move(path)), m_busyMs(busyMs)
{
}

HistoryStore::~HistoryStore() = default;

Database& HistoryStore::connection()
{
    // A file set aside, replaced or deleted since: the path is opened again.
    if (m_open) {
        const std::optional<FileIdentity> now = fileIdentity(m_path);
        if (!now || now != m_openFile)
            m_open.reset();
    }
    if (!m_open) {
        auto db = std::make_unique<Database>(m_path, Database::Mode::Create, m_busyMs);
        prepareToWrite(*db, m_path);
        m_openFile = fileIdentity(m_path);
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
    static const std::string kSave = "INSERT OR REPLACE INTO running_tests (" +
                                     columnNames(core::runningTestFields()) + ") VALUES (" +
                                     placeholders(core::runningTestFields().size()) + ")";
    write([&](Database& db) {
        // One statement, one transaction: the row is there whole, or as it was before.
        Statement row(db, kSave.c_str());
        bindRecord(row, core::runningTestFields(), t);
        row.step();
    });
}

} // namespace quarvel::store
