// The hex form both ways; the server's bytea_output setting plays no part.
#include "bytea_text.h"

#include "core/hex_digit.h"

namespace quarvel::hall {

std::string byteaHex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = "\\x";
    hex.reserve(2 + bytes.size() * 2);
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

std::optional<std::string> bytesOfHex(const std::string& hex, HexDigits digits)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    const auto digit = [digits](char c) -> int {
        if (digits == HexDigits::lowercase && c >= 'A' && c <= 'F')
            return -1;
        return core::hexDigitValue(c);
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace quarvel::hall
