// What the organiser sets for the board's check of each line, on the command line.
#pragma once

#include "board/typing_flags.h"

#include <string>

namespace quarvel::board {

struct CheckOptions
{
    /** A folder of sample files (--samples), beside those of each source's program folder. */
    std::string samples;
    /** --speed-limit: a sustained speed above this many characters a minute is flagged. */
    double speedLimit = kDefaultSpeedLimit;
    /** --verified-only: only the lines the log proves (已核对, no flag) are ranked. */
    bool verifiedOnly = false;

    bool operator==(const CheckOptions&) const = default;
};

} // namespace quarvel::board
