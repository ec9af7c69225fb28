// The history's writes on the disk: the save of a running test (on the journal's thread, once
// a second) and the row of a finished test.
#include "core/keystroke_log.h"
#include "store/history_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace quarvel;

namespace {

std::string freshHistory(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return (folder / "History.db").string();
}

/**
 * The log of `characters` Chinese characters typed one a change, 200 ms apart (300 a minute),
 * with one taken back and typed again after every ten.
 */
std::string logOf(std::int64_t characters)
{
    core::KeystrokeLog log;
    std::int64_t atMs = 0;
    std::size_t end = 0;
    for (std::int64_t i = 0; i < characters; ++i) {
        log.record(atMs += 200, {end, 0, "\xD7\xD6"});
        end += 2;
        if (i % 10 == 9) {
            log.record(atMs += 300, {end - 2, 2, ""});
            log.record(atMs += 300, {end - 2, 0, "\xD7\xD6"});
        }
    }
    return log.bytes();
}

/**
 * One save of a running test with `typed` bytes typed and the keystroke log of the second
 * argument's characters: one transaction, synchronous FULL.
 */
void SaveRunningTest(benchmark::State& state)
{
    store::HistoryStore history(freshHistory("quarvel-history-bench"));
    core::RunningTest test;
    test.id = "6f1c2a4e-0000-4000-8000-000000000001";
    test.name = "bench";
    test.minutes = 10;
    test.sampleDigit = 0;
    test.sampleSha256 = std::string(64, 'a');
    test.typed.assign(static_cast<std::size_t>(state.range(0)), 'a');
    test.typedEvery10s.assign(60, 1000);
    test.keystrokeLog = logOf(state.range(1));
    state.counters["log_bytes"] = static_cast<double>(test.keystrokeLog.size());
    for (auto _ : state) {
        --test.secondsLeft;
        history.saveRunning(test);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// Nothing typed; 50 KB typed and no log (a test of the box's own text); 50 KB typed with the
// log of a 10-minute test at 300 characters a minute; and with the log of 50 KB of Chinese
// characters typed one by one.
BENCHMARK(SaveRunningTest)
    ->Args({0, 0})
    ->Args({50L << 10, 0})
    ->Args({50L << 10, 3000})
    ->Args({50L << 10, 25600})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
