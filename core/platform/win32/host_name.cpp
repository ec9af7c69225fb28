// The machine's DNS host name, as gethostname gives it on the other systems.
#include "core/host_name.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::core {

std::string hostName()
{
    wchar_t name[256] = {};
    DWORD length = sizeof name / sizeof name[0];
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length))
        return {};
    return platform::utf8FromWide(std::wstring_view(name, length));
}

} // namespace quarvel::core
