// One seat's streamed progress in a contest round, and the roster line naming its typist.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel::board {

/** How often a seat streams its progress while its test runs. */
inline constexpr std::int64_t kProgressPeriodMs = 2000;
/** A seat that has sent nothing for this long is taken to have gone silent. */
inline constexpr std::int64_t kSilentAfterMs = 3 * kProgressPeriodMs;

/** One typist of a round's roster; texts are UTF-8. */
struct RosterLine
{
    std::string seat;
    std::string name;
    std::string group; ///< a class or a team; empty when the roster has none
};

/**
 * The latest progress a seat streamed, as the board reads it from the hall: the board's own
 * type, so that its standings are worked out without the hall's connection.
 */
struct SeatReport
{
    std::string seat;
    std::int64_t startedAtMs = 0; ///< its test's start on the server's clock; 0: not started
    std::int64_t latenessMs = 0;  ///< how long after the round's start it began
    std::int64_t sentAtMs = 0;    ///< the server's time of the report
    std::int64_t typedBytes = 0;
    std::int64_t correctBytes = 0;
    std::int64_t wrongBytes = 0;
    std::string keystrokeLog; ///< the log so far (core/keystroke_log.h)
    /** The typist's name the seat gave with its start, UTF-8: shown where no roster names it. */
    std::string name;
};

} // namespace quarvel::board
