// libpq.dll from the program's own folder, by its full path: a DLL of that name in the current
// folder or on PATH is not the one the program was shipped with.
#include "hall/libpq_library.h"

#include "core/platform/win32/wide_text.h"
#include "core/program_folder.h"

#include <windows.h>

namespace quarvel::hall {

const char* const kLibpqLibraryName = "libpq.dll";

void* openLibpqLibrary(std::string& failure)
{
    const std::string path = core::programFolder() + kLibpqLibraryName;
    // Its own folder first for what it imports, then the system's.
    HMODULE library = ::LoadLibraryExW(core::platform::wideFromUtf8(path).c_str(), nullptr,
                                       LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
        failure = "找不到 PostgreSQL 客户端库 " + path +
                  " (请把程序文件夹完整复制过来, Windows 错误 " + std::to_string(::GetLastError()) +
                  ")";
    return library;
}

void* libpqLibraryCall(void* library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace quarvel::hall
