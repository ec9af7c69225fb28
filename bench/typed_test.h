// A test typed as a good typist types it, for the benchmarks that check tests as a board does.
#pragma once

#include "core/live_scoring.h"

#include <cstdint>
#include <string>

namespace quarvel::bench {

/** A sample file, the keystroke log of a test typed on it and the figures it scores. */
struct TypedTest
{
    std::string sampleFile; ///< the file's bytes, code page 936
    std::string log;        ///< core/keystroke_log.h
    core::Score score;
    std::int64_t charactersTyped = 0;
    std::int64_t charactersCorrect = 0;
};

/**
 * `characters` typed within `minutes`, a Chinese character in every two, each one a change of
 * its own and a correction every fifty; `seed` makes the intervals, so that two seeds give two
 * logs of the same figures.
 */
TypedTest typedTest(int characters, int minutes, unsigned seed);

} // namespace quarvel::bench
