// One seat's streamed progress in a contest round, and the roster line naming its typist.
#pragma once

#include "core/round_progress.h"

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
 * The latest progress a seat streamed, as the board reads it from the hall: the core's type, so
 * that its standings are worked out without the hall's connection.
 */
using SeatReport = core::RoundProgress;

} // namespace quarvel::board
