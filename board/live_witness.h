// Whether a hall's result is the test the server watched: its text grew, by the server's clock,
// at the pace the result's keystroke log claims.
#pragma once

#include "line_verdict.h"

#include "core/live_record.h"
#include "core/reported_test.h"

#include <cstdint>
#include <string_view>

namespace quarvel::board {

/** The longest the server may go without a report of a test it watches. */
inline constexpr std::int64_t kLongestUnheardMs = 15000;
/**
 * How far a report's moment on the server may lie from the moment of the log it tells: a
 * report waits behind the sending of results, and the start is heard at the test's first second.
 */
inline constexpr std::int64_t kReportLateMs = 5000;
inline constexpr std::int64_t kReportEarlyMs = 3000;

/**
 * Whether `live` watched the test whose result has `log` and `minutes`: reports from its start
 * to its end (its minutes, or, in a round, which may end early, the result's arrival when that
 * came first) with no
 * silence over kLongestUnheardMs, each telling a length the log's text had at about that
 * moment, and the result arriving no earlier than the time typed. A log that does not read
 * was not watched.
 */
bool witnessedLive(const core::LiveRecord& live, std::string_view log, std::int32_t minutes,
                   bool mayEndEarly);

/** A hall's line (it has an arrival) witnessed or only received; any other line: NoHall. */
LiveWitness liveWitnessOf(const core::ReportedTest& test);

} // namespace quarvel::board
