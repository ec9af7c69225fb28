// Files opened to read through POSIX descriptors.
#include "core/platform/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quarvel::core::platform {

int openToRead(const std::string& path, bool withoutWaiting)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (withoutWaiting ? O_NONBLOCK : 0));
}

void readsWait(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

bool describeOpenFile(int fd, OpenFileInfo& info)
{
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0)
        return false;
    info.kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                : S_ISDIR(status.st_mode) ? FileKind::Folder
                                          : FileKind::Other;
    info.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

} // namespace quarvel::core::platform
