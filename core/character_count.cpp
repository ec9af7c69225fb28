// One walk over the typed text, character by character.
#include "character_count.h"

#include "ansi_text.h"

#include <algorithm>

namespace quarvel::core {

CharacterCount countCharacters(std::string_view sample, std::string_view typed)
{
    CharacterCount count;
    std::size_t at = 0;
    while (at < typed.size()) {
        if (typed.compare(at, 2, "\r\n") == 0) {
            at += 2;
            continue;
        }
        const std::size_t length = std::min(ansiCharLength(typed, at), typed.size() - at);
        ++count.typed;
        if (at + length <= sample.size() && typed.substr(at, length) == sample.substr(at, length))
            ++count.correct;
        at += length;
    }
    return count;
}

} // namespace quarvel::core
