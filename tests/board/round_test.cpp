// A contest round on the board: the standings of its seats as their progress streams in, the
// final result against the last progress streamed, and the round's lines and exports.
#include "board/board_table.h"
#include "board/csv_export.h"
#include "board/progress_agreement.h"
#include "board/race_standings.h"
#include "board/ranking.h"
#include "board/round_samples.h"
#include "board/typing_flags.h"
#include "board/xlsx_export.h"
#include "core/ansi_text.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "core/text_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <string>
#include <vector>

using namespace quarvel;
using board::ProgressAgreement;
using board::RaceStandings;
using board::SeatMark;
using board::SeatReport;
using core::AnsiString;
using core::EditRoute;

namespace {

AnsiString A(const char* utf8)
{
    return core::ansiFromUtf8(utf8);
}

const std::string kSampleFile = A("春眠不觉晓，处处闻啼鸟。\nspring 2026\n");
const AnsiString& sampleText()
{
    static const AnsiString text = core::textFromFileBytes(kSampleFile).text;
    return text;
}

/** A typist's changes, each kept in a log as the typing box keeps them. */
struct Typing
{
    core::KeystrokeLog log;
    AnsiString text;
    std::int64_t at = 0;

    Typing& type(const AnsiString& added, EditRoute route = EditRoute::Key)
    {
        at += 180;
        log.record(at, {text.size(), 0, added, route});
        text += added;
        return *this;
    }
    Typing& erase(std::size_t bytes)
    {
        at += 150;
        log.record(at, {text.size() - bytes, bytes, {}, EditRoute::Key});
        text.resize(text.size() - bytes);
        return *this;
    }
};

/** The report a seat streams of its typing so far, its counts its own scoring's. */
SeatReport reportOf(const Typing& typing, std::int64_t sentAtMs = 10000)
{
    const core::Score score = core::scoreTyping(sampleText(), typing.text);
    SeatReport report;
    report.seat = "A01";
    report.startedAtMs = 1000;
    report.sentAtMs = sentAtMs;
    report.typedBytes = score.typed;
    report.correctBytes = score.correct;
    report.wrongBytes = score.wrong;
    report.keystrokeLog = typing.log.bytes();
    return report;
}

Typing started()
{
    Typing t;
    t.type(A("春")).type(A("眠不觉"), EditRoute::InputMethodCommit).type(A("晓"));
    return t;
}

TEST(ProgressAgreement, FinalLogAgainstTheLastReport)
{
    struct Row
    {
        const char* name;
        std::function<SeatReport(Typing& t)> streamed; ///< may type on after it reports
        bool withSample;
        ProgressAgreement expected;
    };
    const std::vector<Row> rows = {
        {"nominal: the final log goes on from the report",
         [](Typing& t) {
             SeatReport r = reportOf(t);
             t.type(A("，处处")).erase(2).type(A("处闻"));
             return r;
         },
         true, ProgressAgreement::Agrees},
        {"nominal: the report was the whole test", [](Typing& t) { return reportOf(t); }, true,
         ProgressAgreement::Agrees},
        {"nominal: nothing typed when it reported",
         [](Typing& t) {
             SeatReport r;
             r.seat = "A01";
             t.type(A("春"));
             return r;
         },
         true, ProgressAgreement::Agrees},
        {"nominal: without the sample only the bytes typed are checked",
         [](Typing& t) {
             SeatReport r = reportOf(t);
             std::swap(r.correctBytes, r.wrongBytes);
             return r;
         },
         false, ProgressAgreement::Agrees},
        {"fault: the streamed log has a change the final log does not",
         [](Typing& t) {
             Typing other = t;
             other.type(A("X"));
             SeatReport r = reportOf(other);
             t.type(A("Y"));
             return r;
         },
         true, ProgressAgreement::LogDiffers},
        {"fault: the final log was made again with other times",
         [](Typing& t) {
             SeatReport r = reportOf(t);
             Typing again;
             again.at = 7;
             again.type(A("春")).type(A("眠不觉"), EditRoute::InputMethodCommit).type(A("晓"));
             t = again;
             return r;
         },
         true, ProgressAgreement::LogDiffers},
        {"fault: the streamed log runs past the final one",
         [](Typing& t) {
             Typing longer = t;
             longer.type(A("，"));
             return reportOf(longer);
         },
         true, ProgressAgreement::LogDiffers},
        {"fault: a commit came as keys in the final log",
         [](Typing& t) {
             Typing keys;
             keys.type(A("春")).type(A("眠不觉")).type(A("晓"));
             SeatReport r = reportOf(t);
             t = keys;
             return r;
         },
         true, ProgressAgreement::LogDiffers},
        {"fault: the streamed log does not read",
         [](Typing& t) {
             SeatReport r = reportOf(t);
             r.keystrokeLog = "QKLG\x07";
             return r;
         },
         true, ProgressAgreement::LogDiffers},
        {"fault: more bytes reported than the log typed",
         [](Typing& t) {
             SeatReport r = reportOf(t);
             r.typedBytes += 2;
             r.correctBytes += 2;
             return r;
         },
         false, ProgressAgreement::CountsDiffer},
        {"fault: wrong bytes reported as correct",
         [](Typing& t) {
             t.type("zz");
             SeatReport r = reportOf(t);
             r.correctBytes += r.wrongBytes;
             r.wrongBytes = 0;
             return r;
         },
         true, ProgressAgreement::CountsDiffer},
        {"fault: typing reported with no log at all",
         [](Typing& t) {
             SeatReport r = reportOf(t);
             r.keystrokeLog.clear();
             return r;
         },
         true, ProgressAgreement::CountsDiffer},
    };
    for (const Row& row : rows) {
        Typing typing = started();
        const SeatReport streamed = row.streamed(typing);
        EXPECT_EQ(board::agreementOf(typing.log.bytes(), streamed,
                                     row.withSample ? &sampleText() : nullptr),
                  row.expected)
            << row.name;
    }
}

TEST(ProgressAgreement, FinalLogThatIsGoneDiffersFromATypedReport)
{
    EXPECT_EQ(board::agreementOf({}, reportOf(started()), &sampleText()),
              ProgressAgreement::LogDiffers);
}

board::BoardRow roundLine(const Typing& typing)
{
    const core::Score score = core::scoreTyping(sampleText(), typing.text);
    board::BoardRow row;
    row.name = "张三";
    row.score = score.points();
    row.correct = score.correct;
    row.wrong = score.wrong;
    row.minutes = 1;
    row.sampleSha256 = core::sha256Hex(kSampleFile);
    row.keystrokeLog = typing.log.bytes();
    row.roundId = "11111111-2222-3333-4444-555555555555";
    row.source = "大厅 A01";
    return row;
}

TEST(ProgressAgreement, ARoundLineIsFlaggedBesideItsVerdict)
{
    board::RoundSamples samples;
    EXPECT_EQ(samples.addRoundSample(kSampleFile), core::sha256Hex(kSampleFile));
    Typing typing = started();
    SeatReport streamed = reportOf(typing);
    typing.type(A("，"));

    board::BoardRow agrees = roundLine(typing);
    board::checkRoundLine(agrees, samples, {}, &streamed);
    EXPECT_EQ(agrees.verdict.kind, board::VerdictKind::Verified)
        << board::verdictText(agrees.verdict);
    EXPECT_EQ(agrees.verdict.flags.progress, ProgressAgreement::Agrees);
    EXPECT_EQ(board::flagsText(agrees.verdict.flags).find("与进度不符"), std::string::npos);

    streamed.typedBytes += 1;
    board::BoardRow differs = roundLine(typing);
    board::checkRoundLine(differs, samples, {}, &streamed);
    EXPECT_EQ(differs.verdict.kind, board::VerdictKind::Verified); // its own figures hold
    EXPECT_NE(board::flagsText(differs.verdict.flags).find("与进度不符"), std::string::npos);
    EXPECT_NE(board::cellOf(differs, 1, board::kFlagsColumn).find("与进度不符"), std::string::npos);
    EXPECT_TRUE(differs.keystrokeLog.empty()); // dropped once checked, as every line's

    board::BoardRow noRound = roundLine(typing);
    noRound.roundId.clear();
    board::checkRoundLine(noRound, samples, {}, &streamed);
    EXPECT_EQ(noRound.verdict.flags.progress, ProgressAgreement::NotChecked);
    board::BoardRow nothingStreamed = roundLine(typing);
    board::checkRoundLine(nothingStreamed, samples, {}, nullptr);
    EXPECT_EQ(nothingStreamed.verdict.flags.progress, ProgressAgreement::NotChecked);
}

SeatReport report(const std::string& seat, std::int64_t sentAtMs, std::int64_t typed,
                  std::int64_t wrong)
{
    SeatReport r;
    r.seat = seat;
    r.startedAtMs = 1000;
    r.latenessMs = 250;
    r.sentAtMs = sentAtMs;
    r.typedBytes = typed;
    r.wrongBytes = wrong;
    r.correctBytes = typed - wrong;
    return r;
}

const std::vector<board::RosterLine> kRoster = {{"A01", "张三", "一班"},
                                                {"A02", "李四", "二班"},
                                                {"A03", "王五", "一班"},
                                                {"A04", "赵六", "二班"}};

TEST(RaceStandings, RosterSeatsStandFromTheStartAndOthersJoin)
{
    RaceStandings race(kRoster, 10);
    ASSERT_EQ(race.seats().size(), 4u);
    EXPECT_EQ(race.seats()[2].name, "王五");
    EXPECT_EQ(markOf(race.seats()[0], 5000), SeatMark::NotStarted);
    EXPECT_EQ(race.take(report("B09", 3000, 10, 0), {}), std::optional<std::size_t>(4));
    EXPECT_EQ(race.seats()[4].seat, "B09");
    EXPECT_TRUE(race.seats()[4].name.empty());

    RaceStandings open({}, 10);
    EXPECT_TRUE(open.seats().empty());
    open.take(report("C01", 3000, 10, 0), {});
    EXPECT_EQ(open.seats().size(), 1u);
}

TEST(RaceStandings, ASeatWithoutARosterIsNamedByItsStartUntilItsResult)
{
    SeatReport named = report("C01", 3000, 10, 0);
    named.name = "赵六";
    RaceStandings open({}, 10);
    open.take(named, {});
    EXPECT_EQ(open.seats()[0].name, "赵六");
    core::ReportedTest result;
    result.name = "赵六六";
    result.score = 10;
    open.finish("C01", result);
    EXPECT_EQ(open.seats()[0].name, "赵六六") << "the result's name is the one ranked";

    // A roster's name is the organiser's: a seat's word does not replace it.
    SeatReport other = report("A03", 3000, 10, 0);
    other.name = "冒名";
    RaceStandings rostered(kRoster, 10);
    rostered.take(other, {});
    EXPECT_EQ(rostered.seats()[2].name, "王五");
}

TEST(RaceStandings, AReportTouchesItsSeatOnceAndNeverAfterTheResult)
{
    RaceStandings race(kRoster, 10);
    EXPECT_EQ(race.take(report("A02", 3000, 40, 2), {}), std::optional<std::size_t>(1));
    EXPECT_EQ(race.seats()[1].score(), 30);
    EXPECT_EQ(race.seats()[1].latenessMs, 250);
    EXPECT_EQ(race.take(report("A02", 3000, 40, 2), {}), std::nullopt) << "seen already";
    EXPECT_EQ(race.take(report("A02", 2000, 20, 0), {}), std::nullopt) << "older";
    EXPECT_EQ(race.seats()[1].typed, 40);

    core::ReportedTest result;
    result.name = "李四";
    result.score = 100;
    result.correct = 104;
    result.wrong = 1;
    result.speed = 52.5;
    result.startLatenessMs = 300;
    EXPECT_EQ(race.finish("A02", result), 1u);
    EXPECT_EQ(race.seats()[1].typed, 105);
    EXPECT_EQ(race.seats()[1].score(), 100);
    EXPECT_EQ(race.seats()[1].speed, 52.5);
    EXPECT_EQ(race.seats()[1].latenessMs, 300);
    EXPECT_EQ(race.take(report("A02", 9000, 200, 0), {}), std::nullopt);
    EXPECT_EQ(race.seats()[1].score(), 100);
}

TEST(RaceStandings, MarksOfASeat)
{
    RaceStandings race(kRoster, 10);
    race.take(report("A01", 10000, 5, 0), {});
    race.finish("A03", {});
    struct Row
    {
        const char* name;
        std::size_t seat;
        std::int64_t now;
        SeatMark expected;
    };
    const Row rows[] = {
        {"nominal: no report yet", 1, 10000, SeatMark::NotStarted},
        {"nominal: just reported", 0, 10000, SeatMark::Typing},
        {"boundary: three periods without a report are not yet silence", 0,
         10000 + board::kSilentAfterMs, SeatMark::Typing},
        {"boundary: past three periods", 0, 10001 + board::kSilentAfterMs, SeatMark::Silent},
        {"nominal: its result came", 2, 99999, SeatMark::Finished},
    };
    for (const Row& row : rows)
        EXPECT_EQ(markOf(race.seats()[row.seat], row.now), row.expected) << row.name;
}

TEST(RaceStandings, SpeedIsCorrectCharactersAMinuteOfTheTimeRun)
{
    Typing typing = started(); // 春眠不觉晓: five correct characters
    SeatReport r = reportOf(typing, 1000 + 30000);
    const board::SeatFigures figures = board::figuresOf(r, &sampleText());
    ASSERT_EQ(figures.correctCharacters, std::optional<std::int64_t>(5));
    RaceStandings race(kRoster, 10);
    race.take(r, figures);
    ASSERT_TRUE(race.seats()[0].speed);
    EXPECT_DOUBLE_EQ(*race.seats()[0].speed, 10.0);

    // A report sent after the round's minutes counts them, not the time since.
    RaceStandings shortRound(kRoster, 1);
    r.sentAtMs = 1000 + 120000;
    shortRound.take(r, figures);
    EXPECT_DOUBLE_EQ(*shortRound.seats()[0].speed, 5.0);

    EXPECT_FALSE(board::figuresOf(r, nullptr).correctCharacters) << "no sample, no speed";
    r.keystrokeLog = "not a log";
    EXPECT_FALSE(board::figuresOf(r, &sampleText()).correctCharacters);
}

TEST(RaceStandings, ASeatsFiguresAreThoseItsLogReplaysToNotThoseItWrote)
{
    struct Row
    {
        const char* name;
        std::function<SeatReport()> report;
        std::int64_t typed, correct, wrong;
    };
    const Row rows[] = {
        {"nominal: figures as the log gives them", [] { return reportOf(started()); }, 10, 10, 0},
        {"error: first place claimed with no log",
         [] {
             SeatReport r = reportOf(Typing());
             r.typedBytes = r.correctBytes = 999;
             return r;
         },
         0, 0, 0},
        {"error: figures over what the log types",
         [] {
             SeatReport r = reportOf(started());
             r.typedBytes = r.correctBytes = 999;
             return r;
         },
         10, 10, 0},
        {"error: a log that does not replay",
         [] {
             SeatReport r = reportOf(started());
             r.keystrokeLog = "not a log";
             return r;
         },
         0, 0, 0},
    };
    for (const Row& row : rows) {
        RaceStandings race(kRoster, 10);
        const SeatReport report = row.report();
        race.take(report, board::figuresOf(report, &sampleText()));
        const board::RaceSeat& seat = race.seats()[0];
        EXPECT_EQ(seat.typed, row.typed) << row.name;
        EXPECT_EQ(seat.correct, row.correct) << row.name;
        EXPECT_EQ(seat.wrong, row.wrong) << row.name;
    }
}

TEST(RaceStandings, PlacesInTheRoundAndInEachGroup)
{
    RaceStandings race(kRoster, 10);
    race.take(report("A01", 3000, 50, 0), {}); // 50, 一班
    race.take(report("A02", 3000, 60, 0), {}); // 60, 二班
    race.take(report("A03", 3000, 50, 0), {}); // 50, 一班: equal with A01
    race.rank();
    std::vector<std::pair<int, int>> places;
    for (const board::RaceSeat& seat : race.seats())
        places.emplace_back(seat.place, seat.groupPlace);
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{2, 1}, {1, 1}, {2, 1}, {0, 0}}));

    race.take(report("A04", 4000, 80, 4), {}); // 60 with more correct: before A02
    race.take(report("A03", 4000, 90, 0), {});
    race.rank();
    places.clear();
    for (const board::RaceSeat& seat : race.seats())
        places.emplace_back(seat.place, seat.groupPlace);
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{4, 2}, {3, 2}, {1, 1}, {2, 1}}));
}

TEST(RaceStandings, ATieIsPlacedByTheBoardsOwnRule)
{
    // The same seats as results of the round on the board's lines, and as the race view's.
    struct Row
    {
        const char* name;
        std::string firstFinish, secondFinish;
        std::vector<int> places;
    };
    const Row rows[] = {
        {"equal figures: the earlier finish first",
         "2026-12-16T09:05:00.000Z",
         "2026-12-16T09:04:00.000Z",
         {2, 1}},
        {"equal figures and finish: one place shared",
         "2026-12-16T09:05:00.000Z",
         "2026-12-16T09:05:00.000Z",
         {1, 1}},
        {"still typing, no finish: one place shared", "", "", {1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RaceStandings race(std::vector<board::RosterLine>(kRoster.begin(), kRoster.begin() + 2),
                           10);
        std::vector<board::BoardRow> lines(2);
        for (std::size_t i = 0; i < 2; ++i) {
            core::ReportedTest& result = lines[i];
            result.name = kRoster[i].name;
            result.score = 100;
            result.correct = 104;
            result.wrong = 1;
            result.finishedUtc = i == 0 ? row.firstFinish : row.secondFinish;
            if (result.finishedUtc.empty())
                race.take(report(kRoster[i].seat, 3000, 105, 1), {});
            else
                race.finish(kRoster[i].seat, result);
        }
        race.rank();
        EXPECT_EQ((std::vector<int>{race.seats()[0].place, race.seats()[1].place}), row.places);
        const std::vector<board::BoardRow> ranked = board::ranking(lines, board::RankBy::Latest);
        const std::vector<int> boardPlaces = board::places(ranked);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(boardPlaces[i], row.places[ranked[i].name == kRoster[0].name ? 0 : 1])
                << ranked[i].name;
    }
}

TEST(RaceStandings, AVoidedTestFinishesNoSeat)
{
    RaceStandings race(kRoster, 10);
    race.take(report("A01", 3000, 40, 0), {});
    core::ReportedTest voided;
    voided.name = "张三";
    voided.score = 900;
    voided.status = "discarded";
    race.finish("A01", voided);
    EXPECT_EQ(markOf(race.seats()[0], 3000), SeatMark::Typing);
    EXPECT_EQ(race.seats()[0].score(), 40);
}

TEST(RoundLines, FilteredToARoundAndAGroup)
{
    std::vector<board::BoardRow> rows(4);
    rows[0].roundId = "r1";
    rows[0].group = "一班";
    rows[1].roundId = "r1";
    rows[1].group = "二班";
    rows[2].roundId = "r2";
    rows[2].group = "一班";
    board::RowFilter filter;
    EXPECT_EQ(board::filteredRows(rows, filter).size(), 4u);
    filter.roundId = "r1";
    EXPECT_EQ(board::filteredRows(rows, filter), (std::vector<std::size_t>{0, 1}));
    filter.group = "一班";
    EXPECT_EQ(board::filteredRows(rows, filter), (std::vector<std::size_t>{0}));
    filter.roundId = "";
    EXPECT_EQ(board::filteredRows(rows, filter), (std::vector<std::size_t>{}));
}

TEST(RoundExports, ARoundsTitleLeadsTheCsvAndNoTitleChangesNothing)
{
    std::vector<board::BoardRow> lines(1);
    lines[0].name = "张三";
    lines[0].score = 90;
    const std::vector<int> places = {1};
    const std::string plain = board::csvOf(lines, places, board::CsvEncoding::Utf8WithMark);
    EXPECT_EQ(board::csvOf(lines, places, board::CsvEncoding::Utf8WithMark, nullptr, {}), plain);
    EXPECT_EQ(plain.rfind("\xEF\xBB\xBF名次,", 0), 0u);
    // A round's export: its title first, and its group and lateness after the other columns.
    const std::string titled =
        board::csvOf(lines, places, board::CsvEncoding::Utf8WithMark, nullptr, "第一轮, 初赛");
    const std::size_t titlesEnd = plain.find("\r\n");
    EXPECT_EQ(titled, "\xEF\xBB\xBF\"第一轮, 初赛\"\r\n" + plain.substr(3, titlesEnd - 3) +
                          ",组别,迟到 (秒)" +
                          plain.substr(titlesEnd, plain.size() - titlesEnd - 2) + ",,0.0\r\n");
    EXPECT_EQ(
        board::csvOf(lines, places, board::CsvEncoding::Utf8WithMark, nullptr, "=1+1").substr(3, 8),
        "\"'=1+1\"\r");
    EXPECT_EQ(board::csvOf(lines, places, board::CsvEncoding::Gbk, nullptr, "决赛"),
              A("决赛\r\n") + core::ansiFromUtf8(titled.substr(titled.find("\r\n") + 2)));

    lines[0].group = "一班";
    lines[0].startLatenessMs = 25'149;
    const std::string late =
        board::csvOf(lines, places, board::CsvEncoding::Utf8WithMark, nullptr, "决赛");
    EXPECT_TRUE(late.ends_with(",一班,25.1\r\n")) << late;
}

TEST(RoundExports, SheetNameOfATitle)
{
    const std::pair<std::string, std::string> rows[] = {
        {"第一轮", "第一轮"},
        {"a/b\\c?d*e[f]g:h", "a_b_c_d_e_f_g_h"},
        {"'引号'", "引号"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"},
        {"''", "成绩榜"},
        {"line\nend", "line end"},
        {"HISTORY", "HISTORY_"},
    };
    for (const auto& [title, expected] : rows)
        EXPECT_EQ(board::sheetNameOf(title), expected) << title;
}

TEST(RoundExports, AWorkbookIsWrittenWhateverTheRoundIsCalled)
{
    std::vector<board::BoardRow> lines(1);
    lines[0].name = "张三";
    const std::vector<int> places = {1};
    quarvel::testing::TempFolder folder;
    for (const std::string& title :
         std::vector<std::string>{"History", "第一轮: 初赛 [A/B]", "'", std::string(300, 'x')}) {
        const std::string path = folder.path("round.xlsx");
        EXPECT_NO_THROW(board::writeXlsx(path, lines, places, nullptr, title)) << title;
        EXPECT_TRUE(std::filesystem::exists(path)) << title;
        std::filesystem::remove(path);
    }
}

} // namespace
