// A file's identity on Windows: its volume's serial number and its file index, which the C
// runtime's stat leaves at 0.
#include "store/file_identity.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::store {

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    // Opened for its attributes only, sharing everything: the history's writers never notice.
    const HANDLE file =
        ::CreateFileW(core::platform::wideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(file, &information) != 0;
    ::CloseHandle(file);
    if (!known)
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                            information.nFileIndexLow};
}

} // namespace quarvel::store
