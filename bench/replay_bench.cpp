// Replaying a keystroke log, as a board does for every test it checks: a typed log, and one
// made to cost the most (every byte inserted at the front of the text, up to the log's bound).
#include "core/keystroke_log.h"
#include "core/keystroke_log_reader.h"

#include <benchmark/benchmark.h>

using namespace quarvel;

namespace {

/** `characters` Chinese characters typed one after the other, a correction every tenth. */
std::string typedLog(std::size_t characters)
{
    core::KeystrokeLog log;
    std::int64_t at = 0;
    std::size_t size = 0;
    for (std::size_t n = 0; n < characters; ++n) {
        log.record(at += 200, {size, 0, "\xD7\xD6", core::EditRoute::Key});
        size += 2;
        if (n % 10 == 9) {
            log.record(at += 150, {size - 2, 2, {}, core::EditRoute::Key});
            log.record(at += 200, {size - 2, 0, "\xD7\xD6", core::EditRoute::Key});
        }
    }
    return log.bytes();
}

/** Each byte at the front, until the bound cuts the log off. */
std::string frontInsertingLog()
{
    core::KeystrokeLog log;
    for (std::int64_t at = 1; !log.cut(); ++at)
        log.record(at, {0, 0, "x", core::EditRoute::Key});
    return log.bytes();
}

void ReplayTypedLog(benchmark::State& state)
{
    const std::string log = typedLog(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::replayKeystrokeLog(log, SIZE_MAX));
    state.counters["log_bytes"] = static_cast<double>(log.size());
}

void ReplayFrontInsertingLog(benchmark::State& state)
{
    const std::string log = frontInsertingLog();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::replayKeystrokeLog(log, SIZE_MAX));
    state.counters["log_bytes"] = static_cast<double>(log.size());
}

} // namespace

// 3,000 characters: a ten-minute test; 180,000: ten hours at 300 a minute.
BENCHMARK(ReplayTypedLog)->Arg(3000)->Arg(180000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplayFrontInsertingLog)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
