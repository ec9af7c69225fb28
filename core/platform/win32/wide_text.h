// The core's paths and texts at the edge of the wide-character Windows API.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::core::platform {

/**
 * A path or text held as UTF-8, the way the core holds every path on every system, in the
 * UTF-16 the Windows API takes: a folder named in Chinese reaches the file system whole,
 * whatever code page the machine runs in. A byte that forms no character becomes U+FFFD.
 */
std::wstring wideFromUtf8(std::string_view utf8);

/** UTF-16 from the Windows API as UTF-8; half a surrogate pair becomes U+FFFD. */
std::string utf8FromWide(std::wstring_view wide);

} // namespace quarvel::core::platform
