// A round's race as the board follows it: a hall of 500 seats reporting every 2 s is 250
// reports a second, each replayed beside the window and taken into its seat, and one ranking
// of every seat a second; and a final result checked against its last report.
#include "board/progress_agreement.h"
#include "board/race_standings.h"
#include "core/keystroke_log.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace quarvel;

namespace {

constexpr int kSeats = 500;
constexpr int kReportsASecond = kSeats / 2;

/** `characters` Chinese characters typed at 100 a minute, each its own change. */
std::string typedLog(std::size_t characters)
{
    core::KeystrokeLog log;
    std::int64_t at = 0;
    for (std::size_t n = 0; n < characters; ++n)
        log.record(at += 600, {2 * n, 0, "\xD7\xD6", core::EditRoute::Key});
    return log.bytes();
}

/** A second of the hall's reports, `minutes` into the round: replayed, taken, ranked. */
void HallSecond(benchmark::State& state)
{
    const auto minutes = static_cast<std::size_t>(state.range(0));
    const std::string sample(2 * 100 * 60 * 10, '\xD7'); // ten minutes' text of one character
    std::vector<board::RosterLine> roster;
    for (int s = 0; s < kSeats; ++s)
        roster.push_back({"S" + std::to_string(s), "考生", s % 2 ? "一班" : "二班"});
    board::RaceStandings race(roster, 60);
    board::SeatReport report;
    report.keystrokeLog = typedLog(100 * minutes);
    report.startedAtMs = 1;
    report.typedBytes = report.correctBytes = static_cast<std::int64_t>(200 * minutes);
    std::int64_t sent = 1000;
    for (auto _ : state) {
        for (int r = 0; r < kReportsASecond; ++r) {
            report.seat = roster[static_cast<std::size_t>(r)].seat;
            report.sentAtMs = ++sent;
            const board::SeatFigures figures = board::figuresOf(report, &sample);
            benchmark::DoNotOptimize(race.take(report, figures));
        }
        race.rank();
    }
    state.SetItemsProcessed(state.iterations() * kReportsASecond);
}
BENCHMARK(HallSecond)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

/** A ten-minute result against the report streamed 2 s before its end. */
void FinalAgainstProgress(benchmark::State& state)
{
    const std::string sample(2 * 1000, '\xD7');
    const std::string finalLog = typedLog(1000);
    board::SeatReport report;
    report.keystrokeLog = typedLog(997);
    report.typedBytes = report.correctBytes = 2 * 997;
    for (auto _ : state)
        benchmark::DoNotOptimize(board::agreementOf(finalLog, report, &sample));
}
BENCHMARK(FinalAgainstProgress)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
