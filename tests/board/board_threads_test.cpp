// The board's work beside its window, on threads as the window runs it: a reading, exports and
// the hall's checks at once, while the window's thread asks for the titles and cells it shows.
// No Qt here: tools/test runs these under ThreadSanitizer, which Debian's Qt is not built for.
#include "board/board_reading.h"
#include "board/board_table.h"
#include "board/csv_export.h"
#include "board/reported_line.h"
#include "board/same_tests.h"
#include "board/sources.h"
#include "board/verdict.h"
#include "board/xlsx_export.h"
#include "core/ansi_text.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "tests/support/finished_tests.h"
#include "tests/support/temp_folder.h"
#include "typist_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quarvel;
using board::BoardRow;

namespace {

/** A PC's folder: a results file and a history, both with tests finished at several times. */
class PcFolder
{
public:
    PcFolder()
    {
        std::string results = "[成绩记录]\r\n";
        for (int i = 0; i < 200; ++i)
            results += "打字员" + std::to_string(i) + "=" + std::to_string(i) + ";" +
                       std::to_string(i + 5) + ";1;10\r\n";
        m_folder.write("Note.ini", core::ansiFromUtf8(results));
        store::HistoryStore history(m_folder.path("History.db"));
        for (int i = 0; i < 200; ++i) {
            core::FinishedTest test =
                quarvel::testing::sampleTest(std::to_string(i), "历史" + std::to_string(i));
            test.score = i;
            test.finishedUtc = "2026-12-16T09:" + std::to_string(10 + i % 50) + ":00.000Z";
            history.append(test);
        }
    }

    std::vector<std::string> sources() const
    {
        return {m_folder.path("Note.ini"), m_folder.path("History.db")};
    }
    std::string path(const std::string& name) const { return m_folder.path(name); }

private:
    quarvel::testing::TempFolder m_folder;
};

board::BoardData readAll(const std::vector<std::string>& sources, const std::atomic<bool>* stop,
                         const board::SampleLibrary& samples)
{
    board::BoardData data;
    const board::LineChecking checking{&samples, {}};
    for (const std::string& source : sources)
        board::readSource(source, data, stop, checking);
    board::dropResultsLinesKeptInHistories(data);
    board::flagNamesInSeveralSources(data);
    return data;
}

std::vector<int> placesFor(const std::vector<BoardRow>& lines)
{
    std::vector<int> places;
    for (std::size_t i = 0; i < lines.size(); ++i)
        places.push_back(static_cast<int>(i + 1));
    return places;
}

/**
 * Runs each piece of work on a thread of its own, all let go at one moment, while this thread
 * does what the window's does (its header and the cells it paints, then `eachPass`) until
 * every one is done.
 */
void runBesideTheWindow(
    const std::vector<std::function<void()>>& work, const std::vector<BoardRow>& shown,
    const std::function<void()>& eachPass = [] {})
{
    std::latch start(static_cast<std::ptrdiff_t>(work.size() + 1));
    std::atomic<std::size_t> running = work.size();
    std::vector<std::thread> threads;
    for (const std::function<void()>& piece : work)
        threads.emplace_back([&, piece] {
            start.arrive_and_wait();
            piece();
            --running;
        });
    start.arrive_and_wait();
    std::vector<std::string> firstTitles;
    do {
        const std::vector<std::string> titles = board::columnTitles();
        if (firstTitles.empty())
            firstTitles = titles;
        EXPECT_EQ(titles, firstTitles);
        for (std::size_t i = 0; i < shown.size(); ++i)
            board::cellsOf(shown[i], static_cast<int>(i + 1));
        eachPass();
    } while (running > 0);
    for (std::thread& thread : threads)
        thread.join();
}

TEST(BoardWorkers, ReadingExportsAndTheHallsChecksGoBesideTheWindowAndGiveWhatTheyGiveAlone)
{
    const PcFolder pc;
    const board::NoSamples samples;
    // No title or cell is asked for before the threads start: their first asks come at once,
    // as a window's first paint and an export started with it do.
    const std::vector<BoardRow> lines = readAll(pc.sources(), nullptr, samples).rows;
    const std::vector<int> places = placesFor(lines);

    board::BoardData read;
    std::string csv, gbkCsv;
    std::vector<BoardRow> hallLines(lines.begin(), lines.begin() + 50);
    const std::vector<std::function<void()>> work = {
        [&] { read = readAll(pc.sources(), nullptr, samples); },
        [&] {
            board::WorkProgress progress;
            csv = board::csvOf(lines, places, board::CsvEncoding::Utf8WithMark, &progress);
        },
        [&] { gbkCsv = board::csvOf(lines, places, board::CsvEncoding::Gbk); },
        [&] {
            board::WorkProgress progress;
            board::writeXlsx(pc.path("board.xlsx"), lines, places, &progress, "第一轮");
        },
        [&] {
            for (BoardRow& line : hallLines)
                board::checkLine(line, samples);
        }};
    runBesideTheWindow(work, lines);

    // What each gives alone, one after the other, is what it must give beside the others.
    const std::string csvAlone = board::csvOf(lines, places, board::CsvEncoding::Utf8WithMark);
    const std::string gbkAlone = board::csvOf(lines, places, board::CsvEncoding::Gbk);
    std::vector<BoardRow> hallAlone(lines.begin(), lines.begin() + 50);
    for (BoardRow& line : hallAlone)
        board::checkLine(line, samples);
    EXPECT_EQ(board::csvOf(read.rows, places, board::CsvEncoding::Utf8WithMark), csvAlone);
    EXPECT_EQ(csv, csvAlone);
    EXPECT_EQ(gbkCsv, gbkAlone);
    EXPECT_EQ(board::csvOf(hallLines, places, board::CsvEncoding::Utf8WithMark),
              board::csvOf(hallAlone, places, board::CsvEncoding::Utf8WithMark));
    EXPECT_TRUE(std::filesystem::exists(pc.path("board.xlsx")));
}

TEST(BoardWorkers, TheWindowsCancelStopsAReadingAndAnExportOnTheirThreads)
{
    const PcFolder pc;
    const board::NoSamples samples;
    const std::vector<BoardRow> lines = readAll(pc.sources(), nullptr, samples).rows;
    const std::vector<int> places = placesFor(lines);

    // Each goes on until it is stopped; the window stops both once each has done a whole pass,
    // so that the stop comes in the middle of work, however slow the machine.
    std::atomic<bool> stopReading = false;
    board::WorkProgress exportProgress;
    std::atomic<int> readings = 0;
    std::atomic<int> exports = 0;
    const std::vector<std::function<void()>> work = {
        [&] {
            try {
                for (;;) {
                    readAll(pc.sources(), &stopReading, samples);
                    ++readings;
                }
            } catch (const board::ReadingStopped&) {
            }
        },
        [&] {
            try {
                for (;;) {
                    board::writeXlsx(pc.path("stopped.xlsx"), lines, places, &exportProgress);
                    std::filesystem::remove(pc.path("stopped.xlsx"));
                    ++exports;
                }
            } catch (const board::WorkStopped&) {
            }
        }};
    runBesideTheWindow(work, lines, [&] {
        if (readings > 0)
            stopReading = true;
        if (exports > 0)
            exportProgress.stop = true;
    });

    EXPECT_TRUE(stopReading);
    EXPECT_TRUE(exportProgress.stop);
    EXPECT_FALSE(std::filesystem::exists(pc.path("stopped.xlsx")))
        << "a cancelled export leaves no file";
}

/**
 * A PC's program folder whose history holds tests of every verdict, taken in turn: honest, a
 * score raised, typing past the end, a log byte flipped, no log, another sample's digest.
 */
class MixedHistory
{
public:
    explicit MixedHistory(int tests)
    {
        m_folder.write("Text/Text3.txt", quarvel::testing::poemSampleFile());
        store::HistoryStore history(m_folder.path("History.db"));
        for (int i = 0; i < tests; ++i) {
            const std::string name = "打字员" + std::to_string(i);
            const std::int64_t late = i % 6 == 2 ? 90'000 : 0;
            core::FinishedTest test = quarvel::testing::poemTest(
                name,
                {{1000 + i, "春眠"}, {2000 + late, "春眠不觉"}, {3000 + late, "春眠不觉晓处"}}, 1);
            test.id += std::to_string(i);
            if (i % 6 == 1)
                test.score += 500;
            if (i % 6 == 3)
                test.keystrokeLog[test.keystrokeLog.size() / 2] ^= 0x5A;
            if (i % 6 == 4)
                test.keystrokeLog.clear();
            if (i % 6 == 5)
                test.sampleSha256 = std::string(64, 'b');
            history.append(test);
        }
    }
    std::string path() const { return m_folder.path("History.db"); }
    std::string folder() const { return m_folder.path("."); }

private:
    quarvel::testing::TempFolder m_folder;
};

/** Each line as the board shows it (every column: figures, verdict and flags), with its log's. */
std::vector<std::string> shown(const std::vector<BoardRow>& lines)
{
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = std::to_string(lines[i].logDigest);
        for (const std::string& cell : board::cellsOf(lines[i], static_cast<int>(i + 1)))
            line += "|" + cell;
        cells.push_back(std::move(line));
    }
    return cells;
}

TEST(BoardWorkers, AHistorysLinesCheckedBesideTheReadingAreThoseCheckedOneByOne)
{
    // Enough tests for several batches on each thread, and a sample found only beside the
    // history, whose read comes while checks are in hand.
    const MixedHistory pc(400);
    const board::NoSamples none;
    board::SampleFolders beside;
    beside.addProgramFolder(pc.folder());
    const board::SamplesInTurn samples(none, beside);
    std::vector<BoardRow> oneByOne;
    for (core::FinishedTest& test : store::readHistory(pc.path(), store::HistoryDetail::Checked)) {
        oneByOne.push_back(board::boardRowOf(std::move(test), pc.path()));
        board::checkLine(oneByOne.back(), samples);
    }
    ASSERT_EQ(oneByOne.size(), 400u);

    for (const unsigned threads : {1u, 3u, 0u}) {
        board::BoardData read;
        board::LineChecking checking{&none, {}};
        checking.threads = threads;
        board::readSource(pc.path(), read, nullptr, checking);
        EXPECT_EQ(shown(read.rows), shown(oneByOne)) << threads << " threads";
        // Nor the memory it took: an emptied string may hold on to its buffer.
        EXPECT_TRUE(std::all_of(read.rows.begin(), read.rows.end(), [](const BoardRow& line) {
            return line.keystrokeLog.capacity() == std::string().capacity() &&
                   line.sampleSha256.capacity() == std::string().capacity();
        })) << "no line keeps its log";
    }
    // The mixture is what it says: each verdict is there.
    std::set<std::string> verdicts;
    for (const BoardRow& line : oneByOne)
        verdicts.insert(board::verdictText(line.verdict).substr(0, 9));
    EXPECT_EQ(verdicts.size(), 3u);
}

/** A round's lines as the hall brings them: each seat's source is "大厅 <seat>". */
std::vector<BoardRow> roundLines(const std::vector<BoardRow>& lines)
{
    std::vector<BoardRow> hall(lines.begin(), lines.begin() + 40);
    for (std::size_t i = 0; i < hall.size(); ++i) {
        hall[i].source = "大厅 A" + std::to_string(i);
        hall[i].roundId = "round-1";
    }
    return hall;
}

TEST(BoardWorkers, AReadingAndTheHallsChecksShareTheRoundsSamplesAndProgressWithTheWindow)
{
    const PcFolder pc;
    const board::NoSamples samples;
    const std::vector<BoardRow> lines = readAll(pc.sources(), nullptr, samples).rows;
    const std::vector<BoardRow> hall = roundLines(lines);

    // The shared pieces as the window holds them: it adds rounds' samples and their seats'
    // progress while a reading and the hall's listener look them up.
    board::BoardReading reading;
    reading.sources = pc.sources();
    reading.hallRows = hall;
    const auto roundSamples = std::make_shared<board::RoundSamples>();
    const auto streamed = std::make_shared<board::StreamedProgress>();
    reading.roundSamples = roundSamples;
    reading.streamed = streamed;
    const board::SampleFolders folder;

    const std::atomic<bool> goOn = false;
    board::BoardRead read;
    std::vector<BoardRow> checkedByTheListener;
    const std::vector<std::function<void()>> work = {
        [&] { read = board::readBoard(reading, goOn); },
        [&] {
            for (int pass = 0; pass < 5; ++pass)
                checkedByTheListener =
                    board::checkedHallRows(hall.begin(), hall.end(), folder, *roundSamples,
                                           board::VerdictSettings{}, false, *streamed);
        }};
    int pass = 0;
    runBesideTheWindow(work, lines, [&] {
        ++pass;
        roundSamples->addRoundSample("范文" + std::to_string(pass));
        board::SeatReport report;
        report.seat = "A" + std::to_string(pass % 40);
        report.sentAtMs = pass;
        report.typedBytes = pass;
        streamed->keep("round-1", report);
    });

    ASSERT_FALSE(read.stopped);
    const board::BoardRead alone = board::readBoard(reading, goOn);
    const std::vector<int> places = placesFor(read.data.rows);
    EXPECT_EQ(board::csvOf(read.data.rows, places, board::CsvEncoding::Utf8WithMark),
              board::csvOf(alone.data.rows, places, board::CsvEncoding::Utf8WithMark));
    EXPECT_EQ(read.hallLines.size(), hall.size());
    EXPECT_EQ(checkedByTheListener.size(), hall.size());
}

TEST(BoardWorkers, AReadingStoppedFromTheWindowGivesNothingButItsStop)
{
    const PcFolder pc;
    board::BoardReading reading;
    reading.sources = pc.sources();
    // Read again and again until the window stops it: the stop comes in the middle of one.
    std::atomic<bool> stop = false;
    std::atomic<int> readings = 0;
    board::BoardRead last;
    const std::vector<std::function<void()>> work = {[&] {
        do {
            last = board::readBoard(reading, stop, [&](std::size_t) {});
            ++readings;
        } while (!last.stopped);
    }};
    runBesideTheWindow(work, {}, [&] {
        if (readings > 0)
            stop = true;
    });
    EXPECT_TRUE(last.stopped);
    EXPECT_TRUE(last.data.rows.empty());
    EXPECT_TRUE(last.hallLines.empty());
}

} // namespace
