// One walk over the typed text, character by character.
#include "character_count.h"

#include "ansi_text.h"

#include <cstring>

namespace quarvel::core {

CharacterCount countCharacters(std::string_view sample, std::string_view typed)
{
    // Byte by byte, not through substrings: a board counts every line's text this way, and
    // most of a text's characters are a byte or two.
    CharacterCount count;
    const char* const bytes = typed.data();
    const std::size_t size = typed.size();
    std::size_t at = 0;
    while (at < size) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead == '\r' && at + 1 < size && bytes[at + 1] == '\n') {
            at += 2;
            continue;
        }
        const std::size_t length = lead < 0x81 ? 1 : ansiCharLength(typed, at);
        ++count.typed;
        if (at + length <= sample.size() &&
            (length == 1 ? bytes[at] == sample[at]
                         : std::memcmp(bytes + at, sample.data() + at, length) == 0))
            ++count.correct;
        at += length;
    }
    return count;
}

} // namespace quarvel::core
