// A name is scanned for its bytes first: Chinese and Latin names hold none of the invisible
// characters' lead bytes, and pass through as they are.
#include "name_look.h"

#include "core/typist_name.h"
#include "core/unicode_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quarvel::board {
namespace {

bool isInvisible(char32_t c)
{
    const auto ranges = core::invisibleCharacters();
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const core::CodePointRange& r) { return c >= r.first && c <= r.last; });
}

bool isBlank(char32_t c)
{
    return c == U'\t' || c == U'\n' || c == U'\r';
}

/** Whether a byte may start an invisible character: a control, or one of their lead bytes. */
bool mayHoldInvisible(std::string_view utf8)
{
    return std::any_of(utf8.begin(), utf8.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case 0xC2: // C1 controls, the soft hyphen
        case 0xCD: // the combining grapheme joiner
        case 0xD8: // the Arabic letter mark
        case 0xE1: // Hangul, Khmer and Mongolian fillers and selectors
        case 0xE2: // zero-width characters, bidirectional controls
        case 0xE3: // the Hangul filler
        case 0xEF: // variation selectors, the byte order mark, the half-width filler
        case 0xF0: // musical formatting
        case 0xF3: // tags
            return true;
        default:
            return byte < 0x20 || byte == 0x7F;
        }
    });
}

constexpr char32_t kRightToLeftOverride = 0x202E;
constexpr char32_t kRightToLeftEmbedding = 0x202B;
constexpr char32_t kLeftToRightOverride = 0x202D;
constexpr char32_t kLeftToRightEmbedding = 0x202A;
constexpr char32_t kPopDirectionalFormatting = 0x202C;

} // namespace

std::string visibleName(std::string_view utf8)
{
    if (!mayHoldInvisible(utf8))
        return std::string(utf8);
    std::u32string shown;
    for (const char32_t c : core::codePointsFromUtf8(utf8)) {
        if (!isInvisible(c) || isBlank(c)) {
            shown += c;
            continue;
        }
        char code[16];
        std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
        for (const char* p = code; *p; ++p)
            shown += static_cast<char32_t>(*p);
    }
    return core::utf8FromCodePoints(shown);
}

std::string lookOfName(std::string_view utf8)
{
    if (!mayHoldInvisible(utf8))
        return std::string(utf8);
    // Chinese and Latin letters run left to right in any embedding: only an override turns
    // them round. Its run ends at its pop or at the end of the name, as a display ends it.
    std::u32string look;
    std::u32string reversed;
    int overrides = 0;
    std::vector<char32_t> open; // the embeddings and overrides opened, innermost last
    const auto flush = [&] {
        look.append(reversed.rbegin(), reversed.rend());
        reversed.clear();
    };
    for (const char32_t c : core::codePointsFromUtf8(utf8)) {
        if (c == kRightToLeftOverride || c == kRightToLeftEmbedding || c == kLeftToRightOverride ||
            c == kLeftToRightEmbedding) {
            open.push_back(c);
            overrides += c == kRightToLeftOverride ? 1 : 0;
            continue;
        }
        if (c == kPopDirectionalFormatting) {
            if (!open.empty()) {
                overrides -= open.back() == kRightToLeftOverride ? 1 : 0;
                open.pop_back();
                if (overrides == 0)
                    flush();
            }
            continue;
        }
        if (isInvisible(c) || isBlank(c))
            continue;
        (overrides > 0 ? reversed : look) += c;
    }
    flush();
    return core::utf8FromCodePoints(look);
}

std::string_view NameLooks::of(const BoardRow& row)
{
    if (!mayHoldInvisible(row.name))
        return row.name;
    return m_made.emplace_back(lookOfName(row.name));
}

} // namespace quarvel::board
