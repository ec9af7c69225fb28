// The one rule for text without a byte-order mark, shared by every reader and writer of it.
#pragma once

#include <string_view>

namespace quarvel::core {

/**
 * True when text without a byte-order mark is UTF-8 rather than code page 936: it cannot be
 * GBK, or its UTF-8 reading is plainly Chinese (short GBK texts are often valid UTF-8 too, but
 * then read as Latin, Greek or Cyrillic letters, never as Chinese characters and punctuation).
 * Samples, the notice and the results file follow it, so that the typing program and the
 * board read and write a hand-saved file alike.
 */
bool unmarkedTextIsUtf8(std::string_view bytes);

} // namespace quarvel::core
