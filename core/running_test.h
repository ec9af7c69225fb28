// A test in progress as it is saved every second, so that a crash or a power cut loses none of it.
#pragma once

#include "ansi_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::core {

/** Everything needed to record a running test as it stood, or to go on with it. */
struct RunningTest
{
    std::string id;           ///< the test's UUID, kept by its history row
    AnsiString name;          ///< as typed, code page 936
    std::int32_t minutes = 0; ///< the set length
    int sampleDigit = -1;     ///< -1: the box kept its text, nothing to go on with
    std::string sampleSha256;
    std::int32_t secondsLeft = 0;
    AnsiString typed; ///< the typed text, CR LF line ends
    std::int64_t typedBytes = 0;
    std::int64_t correctBytes = 0;
    std::int64_t wrongBytes = 0;
    std::int64_t score = 0;
    std::int64_t charsTyped = 0;
    std::int64_t charsCorrect = 0;
    std::int64_t startedUtc = 0; ///< milliseconds since 1970, UTC
    std::vector<std::int64_t> typedEvery10s;
    bool resumed = false;            ///< it was broken off once and taken up again
    std::int64_t refusedCommits = 0; ///< input-method commits too long to be typing
    /** Every change of the typing box so far (keystroke_log.h); empty where none was kept. */
    std::string keystrokeLog;
    std::string roundId;              ///< the contest round it runs in; empty outside one
    std::int64_t startLatenessMs = 0; ///< how long after the round's start it began
};

/** Where a running test is saved, every second, beside the history. */
class TestJournal
{
public:
    virtual ~TestJournal() = default;
    /** Saves the state; returns at once, the writing goes on beside the window. */
    virtual void save(const RunningTest& test) = 0;
    /** Waits until every save is written; throws core::Exception for one that failed. */
    virtual void flush() = 0;
    /**
     * The test that was running when the program last ended, if it never finished and no
     * other copy of the program runs it now; from then on this program holds it.
     */
    virtual std::optional<RunningTest> unfinished() = 0;
    /** The test held has ended (finished, recorded or discarded): another may take its place. */
    virtual void release() {}
};

} // namespace quarvel::core
