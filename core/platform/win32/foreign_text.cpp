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
    if (bytes.empty())
        return std::string();
    const auto page = static_cast<UINT>(codePage);
    const int length = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(page, 0, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(page, 0, bytes.data(), length, wide.data(), units);
    return utf8FromWide(wide);
}

} // namespace quarvel::core::platform
