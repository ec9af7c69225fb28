// A scratch file in the target's folder, flushed to disk, then renamed over the target.
#include "export_file.h"

#include "core/ansi_text.h"
#include "core/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace quarvel::board {
namespace {

[[noreturn]] void fail(const std::string& path, int error)
{
    throw core::Exception(core::ansiFromUtf8("无法写入导出文件\"" + path + "\": " +
                                             std::strerror(error)));
}

} // namespace

void writeExportFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path target(path);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    std::string scratch = folder + "/.export-XXXXXX";
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0)
        fail(path, errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(scratch.c_str());
            fail(path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; an export gets the mode any new file of this user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(scratch.c_str());
        fail(path, error);
    }
    if (std::rename(scratch.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(scratch.c_str());
        fail(path, error);
    }
}

} // namespace quarvel::board
