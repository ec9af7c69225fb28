// libpq on Windows asks nothing of a password file's rights (the folder's are the lab's to
// set): only that it is there, a plain file, and opens.
#include "hall/password_file_access.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::hall {

std::string passwordFileAccessProblem(const std::string& path, const std::string& seat)
{
    const std::string named = "密码文件 " + path;
    const std::wstring wide = core::platform::wideFromUtf8(path);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &info)) {
        const DWORD error = ::GetLastError();
        return named +
               (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                    ? std::string(" 不存在")
                    : " 无法查看 (Windows 错误 " + std::to_string(error) + ")") +
               ": 请把组织者给座位 " + seat + " 的 Contest.pgpass 复制到那里";
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return named + " 不是普通文件: 请换成组织者给座位 " + seat + " 的 Contest.pgpass";
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return named + " 读不了 (Windows 错误 " + std::to_string(::GetLastError()) +
               "): 请让本帐户能读它";
    ::CloseHandle(file);
    return {};
}

} // namespace quarvel::hall
