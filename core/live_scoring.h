// Live scoring: the typed text held byte by byte against the sample.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarvel::core {

/** What each wrong byte costs: the score is typed − kWrongBytePenalty × wrong. */
inline constexpr std::int64_t kWrongBytePenalty = 5;

/** The score of `typed` bytes of which `wrong` are wrong. */
constexpr std::int64_t scoreOf(std::int64_t typed, std::int64_t wrong)
{
    return typed - kWrongBytePenalty * wrong;
}

/** The bytes typed that give `score` with `wrong` of them wrong. */
constexpr std::int64_t typedOf(std::int64_t score, std::int64_t wrong)
{
    return score + kWrongBytePenalty * wrong;
}

/** The counters of one scoring pass. */
struct Score
{
    std::int64_t typed = 0;   ///< bytes typed
    std::int64_t correct = 0; ///< bytes equal to the sample's byte at the same place
    std::int64_t wrong = 0;   ///< bytes that differ, or lie beyond the sample's end
    std::int64_t points() const { return scoreOf(typed, wrong); }
};

/** Compares by position, never by alignment: byte i of `typed` against byte i of `sample`. */
Score scoreTyping(std::string_view sample, std::string_view typed);

/**
 * The scoring pass kept from one change to the next. Equal bytes are counted block by block,
 * and a change counts again only from the block of its first changed byte: typing at the end
 * costs the same at any length typed. The score is always scoreTyping's.
 */
class LiveScore
{
public:
    /**
     * Scores `typed` against `sample`, where the first `unchanged` bytes of both are as they
     * were at the previous call (0 when nothing is known).
     */
    Score update(std::string_view sample, std::string_view typed, std::size_t unchanged);

private:
    /** Equal bytes before the start of each block counted so far; the first entry is 0. */
    std::vector<std::int64_t> m_equalBefore{0};
};

} // namespace quarvel::core
