// SQLite's own rules decide the form: a read-only connection still makes a -shm and a -wal
// for a WAL file where they are missing, unless the file is opened as immutable, which in turn
// ignores any -wal; so the form follows what lies beside the file.
#include "untouched_history.h"

#include "core/random_uuid.h"
#include "file_path.h"

#include <cstdlib>
#include <filesystem>

namespace quarvel::store {
namespace {

bool nonEmptyFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(filePath(path), error) &&
           std::filesystem::file_size(filePath(path), error) > 0 && !error;
}

/** A new folder of this process's own for copies of a history; empty when none can be made. */
std::string privateFolder()
{
#ifdef _WIN32
    // The temporary folder is the user's own on Windows; the name is one no one else picks.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quarvel-board-" + core::randomUuid());
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error))
        return {};
    const std::u8string name = folder.generic_u8string();
    return std::string(name.begin(), name.end());
#else
    std::string folder = (std::filesystem::temp_directory_path() / "quarvel-board-XXXXXX").string();
    return ::mkdtemp(folder.data()) ? folder : std::string();
#endif
}

} // namespace

UntouchedHistory::UntouchedHistory(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const bool hasShm = fs::exists(filePath(path + "-shm"), error);
    m_hasWal = nonEmptyFile(path + "-wal");
    if (hasShm) {
        m_database = std::make_unique<Database>(path, Database::Mode::ReadOnly);
        return;
    }
    if (!m_hasWal) {
        m_database = std::make_unique<Database>(path, Database::Mode::Unchanging);
        return;
    }
    const std::string folder = privateFolder();
    if (folder.empty())
        throw SqliteError(SQLITE_CANTOPEN, "no private folder for a copy of the history");
    m_copyFolder = folder;
    try {
        const std::string copy = folder + "/History.db";
        fs::copy_file(filePath(path), filePath(copy));
        fs::copy_file(filePath(path + "-wal"), filePath(copy + "-wal"));
        m_database = std::make_unique<Database>(copy, Database::Mode::ReadWrite);
    } catch (const fs::filesystem_error& failure) {
        fs::remove_all(filePath(m_copyFolder), error);
        throw SqliteError(SQLITE_CANTOPEN, failure.what());
    } catch (...) {
        fs::remove_all(filePath(m_copyFolder), error);
        throw;
    }
}

UntouchedHistory::~UntouchedHistory()
{
    m_database.reset();
    if (!m_copyFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(filePath(m_copyFolder), ignored);
    }
}

} // namespace quarvel::store
