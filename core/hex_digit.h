// The value of one hexadecimal digit: RTF's \'hh escapes and the hall's bytea text both read them.
#pragma once

namespace quarvel::core {

/** The value of a hex digit in either case, or -1 for any other byte. */
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace quarvel::core
