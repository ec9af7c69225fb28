// SHA-256 digests of the sample files, so that a history row names the exact text typed.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::core {

/** The SHA-256 digest of the bytes, as 64 lower-case hexadecimal digits. */
std::string sha256Hex(std::string_view bytes);

} // namespace quarvel::core
