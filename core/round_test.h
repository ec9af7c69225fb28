// A contest round's test as this PC takes it: the round's own sample, length and typist.
#pragma once

#include "ansi_text.h"

#include <cstdint>
#include <string>

namespace quarvel::core {

/** What a round gives the test that 开始 would otherwise read from the window. */
struct RoundTest
{
    std::string roundId;         ///< the round's id, kept by the test's history row
    std::string sampleBytes;     ///< the round's sample file, as the sample box reads a file
    AnsiString name;             ///< the typist, code page 936
    std::int32_t minutes = 0;    ///< the round's length; a late start still gets all of it
    std::int64_t latenessMs = 0; ///< how long after the round's start this test begins
};

} // namespace quarvel::core
