// A scratch file in the target's folder, flushed to disk, then renamed over the target.
#include "export_file.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/file_descriptor.h"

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
    failExport(path, std::strerror(error));
}

} // namespace

void writeExportFileWith(const std::string& path,
                         const std::function<void(const std::string& scratch)>& write)
{
    const std::filesystem::path target(path);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    std::string scratch = folder + "/.export-XXXXXX";
    // Made only to take the name: closed at once, and written by whoever opens it by its name.
    if (!core::FileDescriptor(::mkstemp(scratch.data())).isOpen())
        fail(path, errno);
    try {
        write(scratch);
        core::FileDescriptor file(::open(scratch.c_str(), O_RDWR | O_CLOEXEC));
        if (!file.isOpen())
            fail(path, errno);
        // mkstemp makes the file private; an export gets the mode any new file of this user gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(file.get(), 0666 & ~mask);
        if (::fsync(file.get()) != 0)
            fail(path, errno);
        file.reset();
        if (std::rename(scratch.c_str(), path.c_str()) != 0)
            fail(path, errno);
    } catch (...) {
        ::unlink(scratch.c_str());
        throw;
    }
}

void writeExportFile(const std::string& path, const std::string& bytes)
{
    writeExportFileWith(path, [&](const std::string& scratch) {
        core::FileDescriptor file(::open(scratch.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (!file.isOpen())
            fail(path, errno);
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(path, n < 0 ? errno : EIO);
            written += static_cast<std::size_t>(n);
        }
        if (!file.close())
            fail(path, errno);
    });
}

[[noreturn]] void failExport(const std::string& path, const std::string& reason)
{
    throw core::Exception(core::ansiFromUtf8("无法写入导出文件\"" + path + "\": " + reason));
}

} // namespace quarvel::board
