// A finished test as another PC reports it: the figures a ranking shows, and where it came from.
#pragma once

#include "key_figures.h"
#include "live_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::core {

/**
 * A test read back from outside this PC (the contest hall's server), in the terms of a ranking
 * rather than of the store it came from, so that the reader and the ranking share no more than
 * the core. A results board's line holds the same figures, whatever source it was read from.
 */
struct ReportedTest
{
    std::string name;       ///< UTF-8
    std::int64_t score = 0; ///< as the results file stores it
    std::int64_t correct = 0;
    std::int64_t wrong = 0;
    std::int32_t minutes = 0;
    std::optional<double> speed;    ///< correct characters a minute; a results file has none
    std::optional<double> accuracy; ///< 0 to 1; a results file has none
    int sampleDigit = -1;           ///< -1: not known or no sample file
    std::string finishedUtc;        ///< ISO 8601; empty for a results file's line
    std::string status = "finished";
    std::string id;         ///< the test's id; empty for a results file's line
    std::string source;     ///< where it came from: the hall's seat, or a file
    std::string arrivedUtc; ///< the server's arrival time; empty for a file's line
    /** Bytes typed at each ten seconds of the test, where they have been read. */
    std::vector<std::int64_t> typedEvery10s;
    /** Digest of the sample file's bytes, by which a board finds the sample; empty: not known. */
    std::string sampleSha256;
    /** The test's keystroke log (core/keystroke_log.h), where it has been read; empty: none. */
    std::string keystrokeLog;
    /** The contest round the test was taken in (its UUID); empty: none. */
    std::string roundId;
    /** How long after the round's start the test began, on the server's clock. */
    std::int64_t startLatenessMs = 0;
    /** What the hall's server heard of the test while it ran; none: it heard no start of it. */
    std::optional<LiveRecord> live;
    /** 击键, 码长, 回改, 退格 and 键准, as recorded; a board counts them again from the log. */
    KeyFigures keys;
};

} // namespace quarvel::core
