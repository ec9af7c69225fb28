// Unicode code points from and to UTF-8 and UTF-16, for files that declare a Unicode encoding.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::core {

/** Appends one code point in UTF-8. */
void appendUtf8(std::string& out, char32_t codePoint);

/** Decodes UTF-8; a byte that starts no well-formed character becomes U+FFFD. */
std::u32string codePointsFromUtf8(std::string_view utf8);

/** Encodes code points as UTF-8. */
std::string utf8FromCodePoints(std::u32string_view codePoints);

/** Converts UTF-16 bytes in the given byte order to UTF-8; a lone surrogate becomes U+FFFD. */
std::string utf8FromUtf16(std::string_view bytes, bool bigEndian);

/** Converts UTF-8 to UTF-16 bytes in the given byte order. */
std::string utf16FromUtf8(std::string_view utf8, bool bigEndian);

} // namespace quarvel::core
