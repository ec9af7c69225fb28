// Live scoring: the typed text held byte by byte against the sample.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarvel::core {

/** The counters of one scoring pass. */
struct Score
{
    std::int64_t typed = 0;   ///< bytes typed
    std::int64_t correct = 0; ///< bytes equal to the sample's byte at the same place
    std::int64_t wrong = 0;   ///< bytes that differ, or lie beyond the sample's end
    /** typed − 5 × wrong. */
    std::int64_t points() const { return typed - 5 * wrong; }
};

/** Compares by position, never by alignment: byte i of `typed` against byte i of `sample`. */
Score scoreTyping(std::string_view sample, std::string_view typed);

} // namespace quarvel::core
