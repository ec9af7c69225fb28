// Foreign encodings through the system's code page tables: Windows has no iconv.
#include "core/platform/foreign_text.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::core::platform {

std::string utf8FromUtf16Bytes(std::string_view bytes, bool bigEndian)
{
    std::wstring units;
    units.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    if (bytes.size() % 2 != 0)
        units += L'\xFFFD';
    // Half a surrogate pair comes out as U+FFFD: the system's conversion replaces it.
    return utf8FromWide(units);
}

std::optional<std::string> utf8FromCodePage(std::string_view bytes, int codePage)
{
    if (codePage <= 0 || !::IsValidCodePage(static_cast<UINT>(codePage)))
        return std::nullopt;
    const auto page = static_cast<UINT>(codePage);
    // Strictly, so that a byte the code page leaves undefined is caught rather than mapped to
    // a control character: it becomes U+FFFD, one byte given up, as the POSIX side does.
    const auto convert = [&](std::string_view part, std::wstring& wide) {
        const int length = static_cast<int>(part.size());
        const int units =
            ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, part.data(), length, nullptr, 0);
        if (units <= 0)
            return false;
        const std::size_t at = wide.size();
        wide.resize(at + static_cast<std::size_t>(units));
        ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, part.data(), length, wide.data() + at,
                              units);
        return true;
    };
    std::wstring wide;
    if (bytes.empty() || convert(bytes, wide))
        return utf8FromWide(wide);
    wide.clear();
    for (std::size_t i = 0; i < bytes.size();) {
        const bool lead = ::IsDBCSLeadByteEx(page, static_cast<BYTE>(bytes[i]));
        const std::size_t length = lead && i + 1 < bytes.size() ? 2 : 1;
        if (convert(bytes.substr(i, length), wide)) {
            i += length;
        } else {
            wide += L'\xFFFD';
            ++i;
        }
    }
    return utf8FromWide(wide);
}

} // namespace quarvel::core::platform
