// Integer text: numbers read from and shown in the boxes.
#pragma once

#include "ansi_text.h"

#include <cstdint>
#include <optional>

namespace quarvel::core {

/**
 * Reads a 32-bit integer: optional leading blanks, an optional sign, then decimal digits, or
 * hexadecimal digits after "$", "x" or "0x". Returns nothing for any other text, an empty
 * text, or a value outside the 32-bit range.
 */
std::optional<std::int32_t> tryStrToInt(const AnsiString& text);

/** As tryStrToInt, but throws EConvertError "'%s' is not a valid integer value". */
std::int32_t StrToInt(const AnsiString& text);

/** Plain decimal, with a minus sign when negative. */
AnsiString IntToStr(std::int64_t value);

} // namespace quarvel::core
