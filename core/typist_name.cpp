// The invisible characters are listed once: the start of a test refuses them, and a contest
// server's check is built from the same list.
#include "typist_name.h"

#include <algorithm>
#include <iterator>

namespace quarvel::core {

namespace {

constexpr CodePointRange kInvisible[] = {
    {0x0000, 0x001F},   // C0 controls
    {0x007F, 0x009F},   // DEL and C1 controls
    {0x00AD, 0x00AD},   // soft hyphen
    {0x034F, 0x034F},   // combining grapheme joiner
    {0x061C, 0x061C},   // Arabic letter mark
    {0x115F, 0x1160},   // Hangul fillers
    {0x17B4, 0x17B5},   // Khmer inherent vowels
    {0x180B, 0x180F},   // Mongolian variation selectors and vowel separator
    {0x200B, 0x200F},   // zero-width space, joiners, directional marks
    {0x2028, 0x202E},   // line and paragraph separators, bidirectional embeddings, overrides
    {0x2060, 0x206F},   // word joiner, invisible operators, bidirectional isolates
    {0x3164, 0x3164},   // Hangul filler
    {0xFE00, 0xFE0F},   // variation selectors
    {0xFEFF, 0xFEFF},   // zero-width no-break space
    {0xFFA0, 0xFFA0},   // half-width Hangul filler
    {0xFFF9, 0xFFFB},   // interlinear annotation
    {0x1D173, 0x1D17A}, // musical formatting
    {0xE0000, 0xE0FFF}, // tags, variation selectors supplement
};

bool isInvisible(char32_t c)
{
    return std::any_of(std::begin(kInvisible), std::end(kInvisible),
                       [c](const CodePointRange& r) { return c >= r.first && c <= r.last; });
}

} // namespace

std::span<const CodePointRange> invisibleCharacters()
{
    return kInvisible;
}

bool nameShowsAsItself(const AnsiString& name)
{
    const std::u32string characters = codePointsFromAnsi(name);
    if (characters.size() > kLongestName)
        return false;
    return std::none_of(characters.begin(), characters.end(),
                        [](char32_t c) { return c >= kNoCharacter || isInvisible(c); });
}

} // namespace quarvel::core
