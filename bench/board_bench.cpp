// The results board at contest scale: 100,000 history rows ranked and exported.
#include "board/csv_export.h"
#include "board/ranking.h"
#include "board/sources.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace quarvel;

namespace {

std::vector<board::BoardRow> rowsOf(std::size_t count)
{
    std::mt19937 random(10);
    std::vector<board::BoardRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        board::BoardRow& r = rows[i];
        r.name = "考生" + std::to_string(random() % 20000);
        r.score = static_cast<std::int64_t>(random() % 3000) - 500;
        r.correct = static_cast<std::int64_t>(random() % 3000);
        r.wrong = static_cast<std::int64_t>(random() % 100);
        r.minutes = 10;
        r.speed = (random() % 2000) / 10.0;
        r.accuracy = (random() % 1000) / 1000.0;
        r.sampleDigit = static_cast<int>(random() % 10);
        r.finishedUtc = "2026-12-16T09:" + std::to_string(10 + random() % 50) + ":00.000Z";
        r.source = "pc" + std::to_string(random() % 100) + "/History.db";
    }
    return rows;
}

void RankHistory(benchmark::State& state)
{
    const auto rows = rowsOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(board::history(rows));
}

void RankLatestPerName(benchmark::State& state)
{
    const auto rows = rowsOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(board::ranking(rows, board::RankBy::Latest));
}

void ExportCsv(benchmark::State& state)
{
    const auto rows = board::history(rowsOf(static_cast<std::size_t>(state.range(0))));
    const auto places = board::places(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(board::csvOf(rows, places, board::CsvEncoding::Utf8WithMark));
}

} // namespace

BENCHMARK(RankHistory)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RankLatestPerName)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportCsv)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
