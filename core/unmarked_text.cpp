// Telling UTF-8 from code page 936 in a file that carries no byte-order mark.
#include "unmarked_text.h"

#include "ansi_text.h"
#include "unicode_text.h"

#include <algorithm>

namespace quarvel::core {
namespace {

bool isChineseCodePoint(char32_t cp)
{
    return (cp >= 0x2000 && cp <= 0x206F) || // general punctuation: “”‘’…—
           (cp >= 0x3000 && cp <= 0x303F) || // CJK punctuation
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || // ideographs
           (cp >= 0xFF00 && cp <= 0xFFEF) || // full-width forms
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

} // namespace

bool unmarkedTextIsUtf8(std::string_view bytes)
{
    if (isAscii(bytes) || !isValidUtf8(bytes))
        return false;
    const std::u32string asGbk = codePointsFromAnsi(bytes);
    if (std::any_of(asGbk.begin(), asGbk.end(), [](char32_t cp) { return cp >= kNoCharacter; }))
        return true;
    std::size_t foreign = 0;
    std::size_t chinese = 0;
    for (const char32_t cp : codePointsFromUtf8(bytes)) {
        if (cp < 0x80)
            continue;
        ++foreign;
        chinese += isChineseCodePoint(cp) ? 1 : 0;
    }
    return chinese * 10 >= foreign * 9;
}

} // namespace quarvel::core
