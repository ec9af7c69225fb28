// What a contest hall's server heard of a test while it was typed, each time by its own clock.
#pragma once

#include <cstdint>
#include <vector>

namespace quarvel::core {

/** One report of a running test's progress, as the server heard it. */
struct LiveReport
{
    std::int64_t afterStartMs = 0; ///< when the server heard it, after it heard the start
    std::int64_t typedBytes = 0;   ///< how far the typed text had come, as the PC said
};

/** A test the server heard start: its length, its reports, and when its result arrived. */
struct LiveRecord
{
    std::int32_t minutes = 0;        ///< the length the start said, grown by any extension
    std::int64_t arrivedAfterMs = 0; ///< the result's arrival after the start, server's clock
    std::vector<LiveReport> reports; ///< in the order the server heard them
};

} // namespace quarvel::core
