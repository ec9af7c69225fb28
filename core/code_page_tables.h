// The conversion tables of code page 936 and GB18030 for the BMP, made from iconv when the
// program is built (code_page/make_tables.cpp) and kept in the program's read-only data:
// nothing is built at run time, and only the pages of characters in use are ever read in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel::core::code_page {

/**
 * The code of each BMP character (surrogates excepted), bytes low first: one byte below 0x100,
 * two below 0x10000 (a lead byte from 0x81, a trail from 0x40), otherwise four.
 */
extern const std::uint32_t kCodeOfCharacter[0x10000];

/** The character of each two-byte code, at (lead - 0x81) * 192 + (trail - 0x40); 0 for none. */
extern const char16_t kCharacterOfTwoByteCode[126 * 192];

/** The BMP character of each four-byte code, by its position in their order; 0 for none. */
extern const char16_t kCharacterOfFourByteCode[];
extern const std::size_t kFourByteCodes;

} // namespace quarvel::core::code_page
