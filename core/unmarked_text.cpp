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
    // Both readings are taken a piece at a time, cut between characters: a 100 MB results
    // file must not become 400 MB of code points to be told apart.
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < bytes.size();) {
        // Cut after a line feed: no code page 936 or GB18030 character holds that byte.
        std::size_t end = bytes.size();
        if (at + kPiece < bytes.size()) {
            const std::size_t before = bytes.rfind('\n', at + kPiece);
            const std::size_t after = bytes.find('\n', at + kPiece);
            end = before != std::string_view::npos && before >= at ? before + 1
                  : after != std::string_view::npos                ? after + 1
                                                                   : bytes.size();
        }
        const std::u32string asGbk = codePointsFromAnsi(bytes.substr(at, end - at));
        if (std::any_of(asGbk.begin(), asGbk.end(), [](char32_t cp) { return cp >= kNoCharacter; }))
            return true;
        at = end;
    }
    std::size_t foreign = 0;
    std::size_t chinese = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = std::min(bytes.size(), at + kPiece);
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end; // a continuation byte: the character goes on
        for (const char32_t cp : codePointsFromUtf8(bytes.substr(at, end - at))) {
            if (cp < 0x80)
                continue;
            ++foreign;
            chinese += isChineseCodePoint(cp) ? 1 : 0;
        }
        at = end;
    }
    return chinese * 10 >= foreign * 9;
}

} // namespace quarvel::core
