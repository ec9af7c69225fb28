// The folder's name may be Chinese: it is asked in UTF-16, as Windows keeps names.
#include "contest_pc.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::win {

bool contestPc(const std::string& folder)
{
    const DWORD attributes =
        GetFileAttributesW(core::platform::wideFromUtf8(folder + "Contest.ini").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace quarvel::win
