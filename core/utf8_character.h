// One UTF-8 character read from bytes: the one place that says what well-formed UTF-8 is.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel::core {

/** A character read from UTF-8: its code point and how many bytes it took. */
struct Utf8Character
{
    char32_t codePoint = 0;
    std::size_t length = 0; ///< 0: the bytes there form no character
};

/**
 * The character whose bytes start at `at`, or a length of 0 when they form none: a character is
 * the shortest form of a code point up to U+10FFFF that is no surrogate, all of its bytes before
 * the end. What a byte that forms none becomes (U+FFFD, a refusal, the end of a text) is each
 * reader's own decision. Inline: the typing box converts every keystroke through it.
 */
inline Utf8Character utf8CharacterAt(std::string_view bytes, std::size_t at)
{
    if (at >= bytes.size())
        return {};
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t least = 0;
    // C0 and C1 can lead only overlong forms, F5 and above only code points beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return {};
    }
    if (bytes.size() - at < length)
        return {};
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return {};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    return {codePoint, length};
}

} // namespace quarvel::core
