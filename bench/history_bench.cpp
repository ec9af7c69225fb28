// The history's writes on the disk: the save of a running test (on the journal's thread, once
// a second) and the row of a finished test.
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

/** One save of a running test with `typed` bytes typed: one transaction, synchronous FULL. */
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
    for (auto _ : state) {
        --test.secondsLeft;
        history.saveRunning(test);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(SaveRunningTest)->Arg(0)->Arg(50L << 10)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
