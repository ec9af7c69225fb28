// The results board at contest scale: 100,000 history rows ranked and exported.
#include "bench/history_copies.h"
#include "bench/history_with_logs.h"
#include "board/csv_export.h"
#include "board/ranking.h"
#include "board/sources.h"
#include "board/verdict.h"
#include "core/ansi_text.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "core/text_file.h"

#include "store/history_reader.h"
#include "store/history_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include <cstdlib>
#include <random>

#include <unistd.h>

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

/**
 * 10,000 tests of 10 minutes each checked as the board reads them: each log replayed, its
 * flags measured, its text scored against the sample. A test is 3,000 characters at 200 ms,
 * a Chinese one in every two, a correction every fifty, as a good typist's ten minutes are.
 */
void CheckTenMinuteTests(benchmark::State& state)
{
    std::string sampleFile;
    for (int i = 0; i < 3200; ++i)
        sampleFile += i % 2 ? std::string("a") : core::ansiFromUtf8("字");
    board::SampleFolders samples;
    const std::string digest = samples.addFileBytes(sampleFile);
    const std::string sample = core::textFromFileBytes(sampleFile).text;
    std::mt19937 random(11);
    core::KeystrokeLog log;
    std::string typed;
    std::int64_t at = 0;
    for (int i = 0; i < 3000; ++i) {
        at += 100 + static_cast<std::int64_t>(random() % 200);
        std::string after = typed + sample.substr(typed.size(), i % 2 ? 1 : 2);
        if (i % 50 == 49) {
            log.record(at, core::changeBetween(typed, typed + "x"));
            log.record(at += 150, core::changeBetween(typed + "x", typed));
        }
        log.record(at, core::changeBetween(typed, after));
        typed = std::move(after);
    }
    const core::Score score = core::scoreTyping(sample, typed);
    board::BoardRow line;
    line.minutes = 10;
    line.startedUtc = "2026-12-16T09:00:00.000Z";
    line.finishedUtc = "2026-12-16T09:10:00.000Z";
    line.sampleSha256 = digest;
    line.keystrokeLog = log.bytes();
    line.score = score.points();
    line.correct = score.correct;
    line.wrong = score.wrong;
    const auto tests = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t i = 0; i < tests; ++i) {
            board::BoardRow row = line;
            board::checkLine(row, samples);
            if (row.verdict.kind != board::VerdictKind::Verified)
                state.SkipWithError("the bench's test does not verify");
            benchmark::DoNotOptimize(row);
        }
    }
    state.counters["log_bytes"] = static_cast<double>(line.keystrokeLog.size());
}

/** A history of `count` ten-minute tests: one written by the store, the rest copied in SQL. */
const std::string& historyOf(long count)
{
    static std::string path;
    if (!path.empty())
        return path;
    path =
        (std::filesystem::temp_directory_path() /
         ("quarvel-board-bench-" + std::to_string(count) + "-" + std::to_string(getpid()) + ".db"))
            .string();
    core::FinishedTest test;
    test.id = "seed";
    test.name = "考生";
    test.startedUtc = "2026-12-16T08:50:00.000Z";
    test.finishedUtc = "2026-12-16T09:00:00.000Z";
    test.minutes = 10;
    test.sampleDigit = 3;
    test.sampleSha256 = std::string(64, 'a');
    test.speed = 60;
    test.accuracy = 0.95;
    test.host = "pc1";
    test.typedEvery10s = std::vector<std::int64_t>(60, 100);
    store::HistoryStore(path).append(test);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    bench::copySeedTest(db, count);
    sqlite3_close(db);
    std::atexit([] { std::filesystem::remove(path); });
    return path;
}

/**
 * A PC's folder of `count` tests with real logs, `characters` typed in `minutes` each, made
 * once a run (bench/history_with_logs.h) and removed at its end.
 */
const std::string& historyWithLogsOf(long count, int characters, int minutes)
{
    static std::map<std::pair<long, int>, std::string> made;
    std::string& path = made[{count, characters}];
    if (!path.empty())
        return path;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("quarvel-board-bench-logs-" + std::to_string(count) + "-" + std::to_string(characters) +
         "-" + std::to_string(getpid()));
    path = bench::historyWithLogs(folder, count, characters, minutes);
    static std::vector<std::filesystem::path> folders;
    if (folders.empty())
        std::atexit([] {
            for (const std::filesystem::path& each : folders)
                std::filesystem::remove_all(each);
        });
    folders.push_back(folder);
    return path;
}

/** Reads the history as the board does, the lines checked on `threads` (0: one a core). */
void readAndCount(benchmark::State& state, const std::string& path, unsigned threads,
                  bool allVerified)
{
    std::size_t lines = 0;
    std::size_t verified = 0;
    for (auto _ : state) {
        board::BoardData data;
        board::LineChecking checking;
        checking.threads = threads;
        board::readSource(path, data, nullptr, checking);
        lines = data.rows.size();
        verified = static_cast<std::size_t>(
            std::count_if(data.rows.begin(), data.rows.end(), [](const board::BoardRow& row) {
                return row.verdict.kind == board::VerdictKind::Verified;
            }));
        benchmark::DoNotOptimize(data);
    }
    if (lines != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the history does not hold every test");
    else if (allVerified && verified != lines)
        state.SkipWithError("the bench's tests do not all verify");
}

/** The board's read of a history without logs: every test its line, checked as it is made. */
void ReadHistoryIntoLines(benchmark::State& state)
{
    readAndCount(state, historyOf(state.range(0)), 0, false);
}

/**
 * The same tests with their logs, three minutes of 900 characters each (4.2 KB a log, 420 MB
 * in all): each replayed and checked against the sample beside the history. The second
 * argument is the threads the checks run on (0: one a core).
 */
void ReadHistoryWithLogsIntoLines(benchmark::State& state)
{
    readAndCount(state, historyWithLogsOf(state.range(0), 900, 3),
                 static_cast<unsigned>(state.range(1)), true);
}

/** 10,000 ten-minute tests (3,000 characters, 14 KB a log) checked as read from the disk. */
void CheckTenMinuteTestsFromDisk(benchmark::State& state)
{
    readAndCount(state, historyWithLogsOf(state.range(0), 3000, 10),
                 static_cast<unsigned>(state.range(1)), true);
}

/** The same tests read as the board read them before it checked them, for comparison. */
void ReadHistorySummary(benchmark::State& state)
{
    const std::string& path = historyOf(state.range(0));
    for (auto _ : state) {
        std::vector<board::BoardRow> rows;
        store::forEachTest(
            path, store::HistoryDetail::Summary, [&](std::size_t n) { rows.reserve(n); },
            [&](core::FinishedTest&& test) {
                board::BoardRow row;
                row.name = std::move(test.name);
                row.id = std::move(test.id);
                row.finishedUtc = std::move(test.finishedUtc);
                row.startedUtc = std::move(test.startedUtc);
                row.status = std::move(test.status);
                rows.push_back(std::move(row));
            });
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(ReadHistoryIntoLines)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadHistoryWithLogsIntoLines)
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CheckTenMinuteTestsFromDisk)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ReadHistorySummary)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckTenMinuteTests)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(RankHistory)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RankLatestPerName)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportCsv)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
