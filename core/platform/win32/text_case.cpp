// Upper case through the system's locale-independent Unicode tables.
#include "core/text_case.h"

#include <windows.h>

namespace quarvel::core {

std::u32string upperCased(std::u32string_view codePoints)
{
    std::u32string out(codePoints);
    // One character at a time: the simple case mapping never changes a character's length,
    // and code points outside Unicode must stay as they are.
    for (char32_t& cp : out) {
        if (cp < 0x80) {
            if (cp >= 'a' && cp <= 'z')
                cp = cp - 'a' + 'A';
            continue;
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        wchar_t in[2];
        int units = 1;
        if (cp < 0x10000) {
            in[0] = static_cast<wchar_t>(cp);
        } else {
            in[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            in[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            units = 2;
        }
        wchar_t upper[2];
        if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, units, upper, 2, nullptr,
                            nullptr, 0) != units)
            continue;
        cp = units == 1
                 ? char32_t{upper[0]}
                 : 0x10000 + ((char32_t{upper[0]} - 0xD800) << 10) + (char32_t{upper[1]} - 0xDC00);
    }
    return out;
}

} // namespace quarvel::core
