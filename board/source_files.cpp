// A pipe would block the board's open for ever and /dev/zero fill its memory: both are refused
// before any read, and a file is opened without blocking so that a swap under its name cannot
// get past that check.
#include "source_files.h"

#include "core/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quarvel::board {
namespace {

const std::string kNotRegular = ": 不是普通文件 (是设备、管道或套接字), 未读取";

bool isResultsFileName(const std::filesystem::path& name)
{
    std::string lower = name.filename().string();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "note.ini" || lower == "history.db";
}

/** Why a file or folder could not be read, in the board's words, the system's after them. */
std::string reasonOf(int error)
{
    const char* said = nullptr;
    switch (error) {
    case EACCES:
    case EPERM:
        said = "没有读取权限";
        break;
    case ENOENT:
        said = "不存在";
        break;
    case ENOTDIR:
        said = "路径中有一段不是文件夹";
        break;
    case ELOOP:
        said = "符号链接太多层或成环";
        break;
    case EIO:
        said = "读写错误, 磁盘或 U 盘可能已损坏";
        break;
    default:
        return std::strerror(error);
    }
    return std::string(said) + " (" + std::strerror(error) + ")";
}

/**
 * Each folder is listed on its own, so that one that cannot be opened or listed is named with
 * its reason: a PC's folder the board may not read would otherwise drop its typists unseen.
 */
void walkFolder(const std::filesystem::path& folder, int depth, std::vector<std::string>& found,
                BoardData& data)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // Symbolic links to folders are not followed: a link back up would never end.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            if (depth < 2)
                walkFolder(it->path(), depth + 1, found, data);
        } else if (isResultsFileName(it->path()) && (it->is_regular_file(ignored) || ignored)) {
            // A file whose kind cannot be told (a folder that may be listed but not searched)
            // is kept, so that its read says why it cannot be read.
            found.push_back(it->path().string());
        }
    }
    if (error)
        data.errors.push_back("文件夹 " + folder.string() +
                              " 无法读取: " + reasonOf(error.value()));
}

} // namespace

std::vector<std::string> filesOfSource(const std::string& path, BoardData& data)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        data.errors.push_back(path + ": " + reasonOf(errno));
        return {};
    }
    if (S_ISREG(status.st_mode))
        return {path};
    if (!S_ISDIR(status.st_mode)) {
        data.errors.push_back(path + kNotRegular);
        return {};
    }
    std::vector<std::string> files;
    const std::size_t errorsBefore = data.errors.size();
    walkFolder(path, 0, files, data);
    std::sort(files.begin(), files.end());
    if (files.empty() && data.errors.size() == errorsBefore)
        data.errors.push_back("文件夹 " + path +
                              " 中没有成绩文件 (Note.ini) 或成绩历史 (History.db)");
    return files;
}

bool readRegularFile(const std::string& path, std::string& bytes, std::string& error,
                     std::size_t limit)
{
    const core::FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        error = path + ": " + reasonOf(errno);
        return false;
    }
    struct stat status
    {
    };
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + kNotRegular;
        return false;
    }
    bytes.clear();
    bytes.reserve(std::min(limit, static_cast<std::size_t>(status.st_size)));
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(file.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": " + reasonOf(errno);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace quarvel::board
