// SQLite's own rules decide the form: a read-only connection still makes a -shm and a -wal
// for a WAL file where they are missing, unless the file is opened as immutable, which in turn
// ignores any -wal; so the form follows what lies beside the file.
#include "untouched_history.h"

#include <cstdlib>
#include <filesystem>

namespace quarvel::store {
namespace {

bool nonEmptyFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) &&
           std::filesystem::file_size(path, error) > 0 && !error;
}

} // namespace

UntouchedHistory::UntouchedHistory(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const bool hasShm = fs::exists(path + "-shm", error);
    m_hasWal = nonEmptyFile(path + "-wal");
    if (hasShm) {
        m_database = std::make_unique<Database>(path, Database::Mode::ReadOnly);
        return;
    }
    if (!m_hasWal) {
        m_database = std::make_unique<Database>(path, Database::Mode::Unchanging);
        return;
    }
    std::string folder = (fs::temp_directory_path() / "quarvel-board-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        throw SqliteError(SQLITE_CANTOPEN, "no private folder for a copy of the history");
    m_copyFolder = folder;
    try {
        const std::string copy = folder + "/History.db";
        fs::copy_file(path, copy);
        fs::copy_file(path + "-wal", copy + "-wal");
        m_database = std::make_unique<Database>(copy, Database::Mode::ReadWrite);
    } catch (const fs::filesystem_error& failure) {
        fs::remove_all(m_copyFolder, error);
        throw SqliteError(SQLITE_CANTOPEN, failure.what());
    } catch (...) {
        fs::remove_all(m_copyFolder, error);
        throw;
    }
}

UntouchedHistory::~UntouchedHistory()
{
    m_database.reset();
    if (!m_copyFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_copyFolder, ignored);
    }
}

} // namespace quarvel::store
