// Comparing names without regard to case, the way Windows compares profile keys.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::core {

/**
 * The code points with every letter made upper case by Unicode's simple case mapping, so that
 * full-width, Greek and Cyrillic letters compare as the profile routines compare them. Code
 * points outside Unicode stay as they are.
 */
std::u32string upperCased(std::u32string_view codePoints);

} // namespace quarvel::core
