// A seat's progress in a contest round, as its PC streams it and the hall's server keeps it.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel::core {

/**
 * The latest a seat told the hall of its round's test, with what the server stamped on it: the
 * one type a PC sends, the hall reads back and a board follows the race by.
 */
struct RoundProgress
{
    std::string seat;
    std::int64_t startedAtMs = 0; ///< its test's start on the server's clock; 0: not started
    std::int64_t latenessMs = 0;  ///< how long after the round's start it began
    std::int64_t sentAtMs = 0;    ///< the server's time of the latest report
    std::int64_t typedBytes = 0;
    std::int64_t correctBytes = 0;
    std::int64_t wrongBytes = 0;
    std::string keystrokeLog; ///< the log so far, as the test keeps it (core/keystroke_log.h)
    /** The typist's name the seat gave with its start, UTF-8: shown where no roster names it. */
    std::string name;
};

} // namespace quarvel::core
