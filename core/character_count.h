// Typed characters counted as Chinese contests count them: a character once, whatever its bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarvel::core {

struct CharacterCount
{
    std::int64_t typed = 0;
    std::int64_t correct = 0;
};

/**
 * Characters of `typed` (code page 936), line ends (CR LF) left out, and those whose every byte
 * equals the sample's byte at the same place, as the byte count compares.
 */
CharacterCount countCharacters(std::string_view sample, std::string_view typed);

} // namespace quarvel::core
