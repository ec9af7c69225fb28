// The executable's folder, from the module's own file name, in UTF-8 with forward slashes.
#include "core/program_folder.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::core {

std::string programFolder()
{
    // Long paths exceed MAX_PATH: the buffer grows until the whole name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "./";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The core splits paths at '/', and every Windows call takes it as well as '\'.
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    const std::string utf8 = platform::utf8FromWide(path);
    return utf8.substr(0, utf8.rfind('/') + 1);
}

} // namespace quarvel::core
