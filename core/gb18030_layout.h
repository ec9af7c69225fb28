// Where GB18030's four-byte codes lie: a linear order that the tables and the formulas share.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarvel::core {

/** U+FFFD in GB18030: what a character becomes that no code page 936 code can hold. */
inline constexpr std::string_view kReplacementAnsi = "\x84\x31\xA4\x37";

/** Position of a four-byte GB18030 code in the linear order of such codes. */
constexpr std::uint32_t fourByteIndex(std::string_view code)
{
    const auto b = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(code[k]));
    };
    return (((b(0) - 0x81) * 10 + (b(1) - 0x30)) * 126 + (b(2) - 0x81)) * 10 + (b(3) - 0x30);
}

/** The first four-byte code beyond the BMP, 0x90 0x30 0x81 0x30, is U+10000; the rest follow. */
inline constexpr std::uint32_t kSupplementaryStart = (((0x90 - 0x81) * 10 + 0) * 126 + 0) * 10 + 0;

} // namespace quarvel::core
