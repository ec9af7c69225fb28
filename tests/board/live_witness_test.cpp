// Whether the board calls a hall's result witnessed: the server's reports of the test against
// the text its keystroke log gives at each moment.
#include "board/live_witness.h"

#include "core/keystroke_log.h"
#include "core/typed_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarvel;

namespace {

/** A log of one byte every half second, from the first half second on for `seconds`. */
std::string steadyMinute(int seconds = 60)
{
    core::KeystrokeLog log;
    std::string typed;
    for (int k = 1; k <= seconds * 2; ++k) {
        const std::string after = typed + 'a';
        log.record(500 * k, core::changeBetween(typed, after));
        typed = after;
    }
    return log.bytes();
}

/** Reports every `period` ms of the minute, each the bytes typed then, `shiftMs` heard later. */
core::LiveRecord reportsEvery(std::int64_t period, std::int64_t shiftMs = 0)
{
    core::LiveRecord live;
    live.minutes = 1;
    live.arrivedAfterMs = 61'000;
    for (std::int64_t at = period; at <= 60'000; at += period)
        live.reports.push_back({at + shiftMs, at / 500});
    return live;
}

struct Case
{
    const char* what;
    core::LiveRecord live;
    std::int32_t minutes;
    bool mayEndEarly;
    bool witnessed;
    std::string log = steadyMinute();
};

TEST(LiveWitness, TheServersReportsMustFollowTheLogWithoutSilence)
{
    core::LiveRecord silent = reportsEvery(5000);
    silent.reports.erase(silent.reports.begin() + 3, silent.reports.begin() + 7); // 20 s unheard
    core::LiveRecord stopsEarly = reportsEvery(5000);
    stopsEarly.reports.resize(8); // nothing heard of the last 20 s
    core::LiveRecord faster = reportsEvery(5000);
    for (core::LiveReport& r : faster.reports)
        r.typedBytes *= 2; // the text grew twice as fast as its log says
    core::LiveRecord earlyArrival = reportsEvery(5000);
    earlyArrival.arrivedAfterMs = 30'000;
    earlyArrival.reports.resize(6);
    core::LiveRecord noReports = reportsEvery(5000);
    noReports.reports.clear();
    core::LiveRecord otherMinutes = reportsEvery(5000);
    otherMinutes.minutes = 2;
    const std::vector<Case> cases = {
        {"nominal: a report every 5 s", reportsEvery(5000), 1, false, true},
        {"nominal: each heard 4 s late", reportsEvery(5000, 4000), 1, false, true},
        {"nominal: each heard 2 s early", reportsEvery(5000, -2000), 1, false, true},
        {"robustness: 20 s unheard", silent, 1, false, false},
        {"robustness: the end unheard", stopsEarly, 1, false, false},
        {"robustness: the reports are not the log's", faster, 1, false, false},
        {"robustness: a result before its minutes", earlyArrival, 1, false, false},
        {"robustness: typed on after its result arrived", earlyArrival, 1, true, false},
        {"nominal: a round ended early", earlyArrival, 1, true, true, steadyMinute(30)},
        {"robustness: no report", noReports, 1, false, false},
        {"robustness: another length than the start's", otherMinutes, 1, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board::witnessedLive(c.live, c.log, c.minutes, c.mayEndEarly), c.witnessed)
            << c.what;
    EXPECT_FALSE(board::witnessedLive(reportsEvery(5000), "not a log", 1, false));
}

TEST(LiveWitness, OnlyAHallsLineIsWitnessedOrOnlyReceived)
{
    core::ReportedTest test;
    test.minutes = 1;
    test.keystrokeLog = steadyMinute();
    EXPECT_EQ(board::liveWitnessOf(test), board::LiveWitness::NoHall);
    test.arrivedUtc = "2026-12-17 09:01:01";
    EXPECT_EQ(board::liveWitnessOf(test), board::LiveWitness::ResultOnly);
    test.live = reportsEvery(5000);
    EXPECT_EQ(board::liveWitnessOf(test), board::LiveWitness::Witnessed);
}

} // namespace
