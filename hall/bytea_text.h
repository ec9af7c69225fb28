// Bytes to and from the server as text: bytea's hex input form out, encode(..., 'hex') back.
#pragma once

#include <optional>
#include <string>

namespace quarvel::hall {

/**
 * Bytes in bytea's hex input form: a text parameter ends at a NUL and must be valid in the
 * connection's encoding, and the bytes of a keystroke log or a sample are neither.
 */
std::string byteaHex(const std::string& bytes);

/** Which digits a hex text may hold: encode() writes lowercase; a strict reader takes no other. */
enum class HexDigits
{
    anyCase,
    lowercase
};

/**
 * The bytes of hexadecimal digits (as encode(..., 'hex') gives them); none for an odd length or
 * a byte that is no digit of `digits`.
 */
std::optional<std::string> bytesOfHex(const std::string& hex,
                                      HexDigits digits = HexDigits::anyCase);

} // namespace quarvel::hall
