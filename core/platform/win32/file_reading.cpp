// Files opened to read through the C runtime's descriptors, by their wide-character names.
#include "core/platform/file_reading.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace quarvel::core::platform {

int openToRead(const std::string& path, bool /*withoutWaiting: no named pipes in folders*/)
{
    const std::wstring wide = wideFromUtf8(path);
    // The runtime refuses a folder as "permission denied"; it is told as what it is.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

void readsWait(int /*fd*/) {}

bool describeOpenFile(int fd, OpenFileInfo& info)
{
    struct _stat64 status
    {
    };
    if (::_fstat64(fd, &status) != 0)
        return false;
    info.kind = (status.st_mode & _S_IFMT) == _S_IFREG   ? FileKind::Regular
                : (status.st_mode & _S_IFMT) == _S_IFDIR ? FileKind::Folder
                                                         : FileKind::Other;
    info.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

} // namespace quarvel::core::platform
