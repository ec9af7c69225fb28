// The probe through POSIX: the file opened for writing without a byte written, or a scratch
// file made and removed beside it.
#include "core/platform/write_probe.h"

#include "core/results_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel::core::platform {
namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

} // namespace

bool mayRewrite(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0) {
        // The writer refuses a file without any write permission bit even to root.
        if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0)
            return false;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    if (errno != ENOENT)
        return false;
    // The scratch name the writer itself uses, so that a probe killed halfway is cleaned up.
    std::string scratch = folderOf(path) + scratchPrefix(path) + "XXXXXX";
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(scratch.c_str());
    return true;
}

} // namespace quarvel::core::platform
