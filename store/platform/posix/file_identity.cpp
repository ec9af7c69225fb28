// A file's identity on POSIX systems: its device and inode.
#include "store/file_identity.h"

#include <sys/stat.h>

namespace quarvel::store {

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat named
    {
    };
    if (::stat(path.c_str(), &named) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(named.st_dev),
                        static_cast<std::uint64_t>(named.st_ino)};
}

} // namespace quarvel::store
