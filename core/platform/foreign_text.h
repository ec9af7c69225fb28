// Text in the encodings other than code page 936 and UTF-8, converted by the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel::core::platform {

/**
 * UTF-16 bytes in the given byte order as UTF-8. A unit that forms no character, and an odd
 * byte at the end, become U+FFFD and the rest is read on.
 */
std::string utf8FromUtf16Bytes(std::string_view bytes, bool bigEndian);

/**
 * Text in a Windows code page (1252, 950, ...) as UTF-8, a byte that forms no character
 * becoming U+FFFD; nothing when the system does not know the code page.
 */
std::optional<std::string> utf8FromCodePage(std::string_view bytes, int codePage);

} // namespace quarvel::core::platform
