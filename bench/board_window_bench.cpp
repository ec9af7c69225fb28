// The results board window at contest scale: a history of 100,000 tests opened and shown, and
// the view exported to XLSX and PDF.
#include "bench/history_copies.h"
#include "bench/history_with_logs.h"
#include "board/window/board_model.h"
#include "board/window/board_window.h"
#include "board/window/pdf_export.h"
#include "board/window/race_model.h"
#include "board/xlsx_export.h"
#include "frame/application.h"
#include "store/history_store.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>

using namespace quarvel;
namespace fs = std::filesystem;

namespace {

/** The histories this run made, removed at its end (and theirs alone: another run's stay). */
std::map<long, std::string>& madeHistories()
{
    static std::map<long, std::string> made;
    return made;
}

/** A history of `count` tests: one written by the store, the rest copied from it in SQL. */
const std::string& historyOf(long count)
{
    std::string& path = madeHistories()[count];
    if (!path.empty())
        return path;
    path = (fs::temp_directory_path() / ("quarvel-board-window-bench-" + std::to_string(count) +
                                         "-" + std::to_string(getpid()) + ".db"))
               .string();
    fs::remove(path);
    core::FinishedTest test;
    test.id = "seed";
    test.name = "考生";
    test.finishedUtc = "2026-12-16T09:00:00.000Z";
    test.minutes = 10;
    test.speed = 60;
    test.accuracy = 0.95;
    test.typedEvery10s = std::vector<std::int64_t>(60, 100);
    store::HistoryStore(path).append(test);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    bench::copySeedTest(db, count);
    sqlite3_close(db);
    return path;
}

/** The same number of tests with real logs, three minutes each (bench/history_with_logs.h). */
const std::string& historyWithLogsOf(long count)
{
    static std::map<long, std::string> made;
    std::string& path = made[count];
    if (path.empty()) {
        const fs::path folder =
            fs::temp_directory_path() / ("quarvel-board-window-bench-logs-" +
                                         std::to_string(count) + "-" + std::to_string(getpid()));
        path = bench::historyWithLogs(folder, count, 900, 3);
        madeHistories()[-count] = folder.string(); // removed with the others at the end
    }
    return path;
}

/** From the file to the board shown with its first lines drawn. */
void OpenHistoryInTheBoard(benchmark::State& state)
{
    const std::string& path = historyOf(state.range(0));
    for (auto _ : state) {
        board::BoardWindow window;
        window.viewChoice().setCurrentIndex(2); // every test
        window.addSources({path});
        window.waitForReading();
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.model().rowCount());
    }
}

/** The same with every test's log replayed and checked against the sample beside it. */
void OpenHistoryWithLogsInTheBoard(benchmark::State& state)
{
    const std::string& path = historyWithLogsOf(state.range(0));
    for (auto _ : state) {
        board::BoardWindow window;
        window.viewChoice().setCurrentIndex(2); // every test
        window.addSources({path});
        window.waitForReading();
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.model().rowCount());
    }
}

/** A full scroll from top to bottom, a page at a time. */
void ScrollTheBoard(benchmark::State& state)
{
    board::BoardWindow window;
    window.viewChoice().setCurrentIndex(2);
    window.addSources({historyOf(state.range(0))});
    window.waitForReading();
    window.show();
    QApplication::processEvents();
    QTableView& table = window.table();
    for (auto _ : state) {
        for (int row = 0; row < window.model().rowCount(); row += 5000) {
            table.scrollTo(window.model().index(row, 0));
            table.viewport()->repaint();
        }
    }
}

void ExportXlsx(benchmark::State& state)
{
    board::BoardWindow window;
    window.viewChoice().setCurrentIndex(2);
    window.addSources({historyOf(state.range(0))});
    window.waitForReading();
    const std::string out = (fs::temp_directory_path() / "quarvel-board-bench.xlsx").string();
    for (auto _ : state)
        board::writeXlsx(out, window.model().lines(), window.model().places());
    fs::remove(out);
}

void ExportPdf(benchmark::State& state)
{
    board::BoardWindow window;
    window.viewChoice().setCurrentIndex(2);
    window.addSources({historyOf(state.range(0))});
    window.waitForReading();
    const std::string out = (fs::temp_directory_path() / "quarvel-board-bench.pdf").string();
    for (auto _ : state)
        board::writePdf(out, QStringLiteral("比赛"), window.model().lines(),
                        window.model().places());
    fs::remove(out);
}

} // namespace

/** One keystroke in the name filter: the board narrowed to it and shown again. */
void TypeInTheNameFilter(benchmark::State& state)
{
    board::BoardWindow window;
    window.addSources({historyOf(state.range(0))});
    window.waitForReading();
    window.show();
    QApplication::processEvents();
    const QStringList typed = {QStringLiteral("考"),
                               QStringLiteral("考生"),
                               QStringLiteral("考生1"),
                               QStringLiteral("考生12"),
                               QStringLiteral("考生1"),
                               QStringLiteral("考生"),
                               QString()};
    int next = 0;
    for (auto _ : state) {
        window.nameFilter().setText(typed[next++ % typed.size()]);
        window.applyFiltersNow(); // the pass that follows a pause in the typing
        QApplication::processEvents();
    }
}

/**
 * A second of a round on the race view's screen: half the seats report (every 2 s), each
 * into its row through the view's order, then the once-a-second places and marks, painted.
 */
void RaceSecondOnScreen(benchmark::State& state)
{
    const auto seats = static_cast<int>(state.range(0));
    std::vector<board::RosterLine> roster;
    for (int s = 0; s < seats; ++s)
        roster.push_back({"S" + std::to_string(s), "考生", s % 2 ? "一班" : "二班"});
    std::int64_t now = 1'000'000;
    board::RaceModel model([&now] { return now; });
    model.setRound(roster, 10);
    model.setSampleBytes(6000);
    QSortFilterProxyModel order;
    order.setSourceModel(&model);
    order.setSortRole(board::RaceModel::kSortRole);
    QTableView view;
    view.setModel(&order);
    view.setSortingEnabled(true);
    view.sortByColumn(board::RaceModel::kPlace, Qt::AscendingOrder);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(1280, 1024);
    view.show();
    QApplication::processEvents();
    std::vector<std::pair<board::SeatReport, board::SeatFigures>> reports(
        static_cast<std::size_t>(seats / 2));
    std::int64_t typed = 0;
    for (auto _ : state) {
        now += 1000;
        typed += 7;
        for (std::size_t r = 0; r < reports.size(); ++r) {
            board::SeatReport& report = reports[r].first;
            report.seat =
                roster[(r * 2 + static_cast<std::size_t>(now / 1000)) % roster.size()].seat;
            report.startedAtMs = 1'000'000;
            report.sentAtMs = now;
            report.typedBytes = typed + static_cast<std::int64_t>(r % 50);
            report.correctBytes = report.typedBytes;
            reports[r].second.correctCharacters = report.typedBytes / 2;
        }
        model.takeReports(reports);
        model.tick();
        QApplication::processEvents();
    }
}

BENCHMARK(OpenHistoryInTheBoard)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenHistoryWithLogsInTheBoard)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeInTheNameFilter)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollTheBoard)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportXlsx)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportPdf)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RaceSecondOnScreen)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    frame::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [count, path] : madeHistories())
        fs::remove_all(path);
    return 0;
}
