// Code page 936 text: the byte strings the typing test works in, and their conversions.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::core {

/** A text in code page 936 (GBK), with GB18030 forms for characters GBK cannot hold. */
using AnsiString = std::string;

/**
 * Converts UTF-8 to code page 936. Characters that GBK lacks take their four-byte GB18030
 * form, so nothing is lost; malformed UTF-8 bytes become U+FFFD's GB18030 form.
 */
AnsiString ansiFromUtf8(std::string_view utf8);

/** Converts code page 936 (and GB18030) to UTF-8; a byte that forms no character becomes U+FFFD. */
std::string utf8FromAnsi(std::string_view ansi);

/** A byte that forms no code page 936 character, as codePointsFromAnsi gives it: this + byte. */
constexpr char32_t kNoCharacter = 0x110000;

/**
 * Converts code page 936 (and GB18030) to code points. A byte that forms no character becomes
 * kNoCharacter + the byte, outside Unicode, so that two different bad bytes never compare equal.
 */
std::u32string codePointsFromAnsi(std::string_view ansi);

/** Converts UTF-16 in the given byte order to code page 936, as ansiFromUtf8 does. */
AnsiString ansiFromUtf16(std::string_view bytes, bool bigEndian);

/**
 * Converts UTF-16 text whose lines end in LF alone, as a text widget holds them, to code page
 * 936 with CR LF line ends, as ansiFromUtf8 converts. The window reads its boxes this way.
 */
AnsiString ansiFromUtf16Lines(std::u16string_view text);

/** Converts text in a Windows code page (1252, 950, ...) to code page 936. */
AnsiString ansiFromCodePage(std::string_view bytes, int codePage);

/** Converts one Unicode code point to code page 936 bytes (empty for an invalid point). */
AnsiString ansiFromCodePoint(char32_t codePoint);

/** True when every byte is ASCII (below 0x80): the same text in every encoding used here. */
bool isAscii(std::string_view bytes);

/** True when the bytes are well-formed UTF-8. */
bool isValidUtf8(std::string_view bytes);

/** Length in bytes of the code page 936 character that starts at `pos`. */
std::size_t ansiCharLength(std::string_view ansi, std::size_t pos);

} // namespace quarvel::core
