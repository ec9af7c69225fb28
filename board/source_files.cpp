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

std::vector<std::string> filesInFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code error;
    // Symbolic links to folders are not followed: a link back up would never end.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it.depth() >= 2)
            it.disable_recursion_pending();
        std::error_code ignored;
        if (it->is_regular_file(ignored) && isResultsFileName(it->path()))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

std::vector<std::string> filesOfSource(const std::string& path, BoardData& data)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        data.errors.push_back(path + ": " + std::strerror(errno));
        return {};
    }
    if (S_ISREG(status.st_mode))
        return {path};
    if (!S_ISDIR(status.st_mode)) {
        data.errors.push_back(path + kNotRegular);
        return {};
    }
    std::vector<std::string> files = filesInFolder(path);
    if (files.empty())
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
        error = path + ": " + std::strerror(errno);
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
            error = path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace quarvel::board
