// The probe through Win32: the file opened for writing without a byte written, or a scratch
// file made beside it that the system removes as it is closed.
#include "core/platform/write_probe.h"

#include "core/platform/win32/wide_text.h"
#include "core/results_file.h"

#include <windows.h>

namespace quarvel::core::platform {
namespace {

std::wstring folderOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

} // namespace

bool mayRewrite(const std::string& path)
{
    const std::wstring target = wideFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The read-only mark holds for every user, whether or not the system refuses the open.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return false;
        const HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return ::GetLastError() == ERROR_SHARING_VIOLATION; // held a moment by another program
        ::CloseHandle(file);
        return true;
    }
    const DWORD missing = ::GetLastError();
    if (missing != ERROR_FILE_NOT_FOUND)
        return false;
    const std::wstring folder = folderOf(target);
    const std::wstring scratch =
        folder + wideFromUtf8(scratchPrefix(utf8FromWide(target.substr(folder.size())))) +
        L"probe-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE file =
        ::CreateFileW(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

} // namespace quarvel::core::platform
