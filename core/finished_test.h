// One test as the history keeps it: who, when, on which text, and how it went.
#pragma once

#include "key_figures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::core {

/** A test that has ended, with the figures the results file holds and those it does not. */
struct FinishedTest
{
    std::string id;           ///< a random UUID, the row's identity wherever it is copied
    std::string name;         ///< the name as typed, in UTF-8
    std::string startedUtc;   ///< ISO 8601, e.g. "2026-12-16T09:30:00.250Z"
    std::string finishedUtc;  ///< the same form
    std::int32_t minutes = 0; ///< the minutes the test ran
    int sampleDigit = -1;     ///< the sample file's digit; -1 when the box kept its text
    std::string sampleSha256; ///< digest of the sample file's bytes; empty with no file
    std::int64_t typedBytes = 0;
    std::int64_t correctBytes = 0;
    std::int64_t wrongBytes = 0;
    std::int64_t score = 0;        ///< as the results file stores it
    std::int64_t charsTyped = 0;   ///< characters, a Chinese one counting once; line ends not
    std::int64_t charsCorrect = 0; ///< characters whose every byte matches the sample's
    double speed = 0;              ///< correct characters a minute
    double accuracy = 0;           ///< correct characters of those typed, 0 to 1
    std::string host;              ///< the PC's host name
    std::vector<std::int64_t> typedEvery10s; ///< bytes typed at each ten seconds of the test
    std::string status = "finished";         ///< "finished"; later kinds mark tests broken off
    std::int64_t refusedCommits = 0; ///< input-method commits refused as too long to be typing
    /** Every change of the typing box in the test (keystroke_log.h); empty where none was kept. */
    std::string keystrokeLog;
    std::string roundId;              ///< the contest round it was typed in; empty outside one
    std::int64_t startLatenessMs = 0; ///< how long after the round's start it began
    KeyFigures keys;                  ///< 击键, 码长, 回改, 退格 and 键准, from the log
};

/** Where finished tests go besides the results file. */
class TestHistory
{
public:
    virtual ~TestHistory() = default;
    /** Keeps the test; throws core::Exception when it cannot, or to report something done. */
    virtual void append(const FinishedTest& test) = 0;
};

} // namespace quarvel::core
