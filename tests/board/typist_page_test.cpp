// A typist's own page: the minutes and the missed characters come from the log's replay on the
// sample, in characters, whatever the figures the line records.
#include "typist_fixture.h"

#include "board/reported_line.h"
#include "board/round_samples.h"
#include "board/sample_library.h"
#include "board/typist_page.h"
#include "board/typist_pages.h"
#include "board/verdict.h"
#include "core/text_file.h"
#include "store/history_store.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

using namespace quarvel;
using board::MissedCharacter;
using board::TypistPage;
using quarvel::testing::BoxText;
namespace fixture = quarvel::testing;

namespace {

const core::AnsiString& poem()
{
    static const core::AnsiString text = core::textFromFileBytes(fixture::poemSampleFile()).text;
    return text;
}

/** The page of the test as the board makes it: its line checked, its log and sample beside. */
TypistPage pageOf(const std::vector<BoxText>& texts, std::int32_t minutes, bool sampleKnown = true)
{
    core::FinishedTest test = fixture::poemTest("李四", texts, minutes);
    const std::string log = test.keystrokeLog;
    board::BoardRow line = board::boardRowOf(std::move(test), "pc1/History.db");
    board::SampleFolders samples;
    samples.addFileBytes(fixture::poemSampleFile());
    board::checkLine(line, samples);
    return board::typistPageOf(line, log, sampleKnown ? &poem() : nullptr);
}

struct MinutesCase
{
    const char* what;
    std::vector<BoxText> texts;
    std::int32_t minutes;
    std::vector<double> speedEachMinute;
    std::vector<MissedCharacter> mostMissed;
    /** How the page's 核对 begins: the board's own verdict of the line. */
    std::string verdictStart = "已核对";
};

void PrintTo(const MinutesCase& c, std::ostream* out)
{
    *out << c.what;
}

class TypistPageMinutes : public ::testing::TestWithParam<MinutesCase>
{
};

TEST_P(TypistPageMinutes, ComeFromTheReplayInCharacters)
{
    const MinutesCase& c = GetParam();
    const TypistPage page = pageOf(c.texts, c.minutes);
    EXPECT_EQ(page.speedEachMinute, c.speedEachMinute);
    EXPECT_EQ(page.mostMissed, c.mostMissed);
    EXPECT_EQ(page.verdict.rfind(c.verdictStart, 0), 0u) << page.verdict;
}

INSTANTIATE_TEST_SUITE_P(
    Board, TypistPageMinutes,
    ::testing::Values(
        // Two bytes a character: the minutes count 4 and 2, not 8 and 4.
        MinutesCase{"a slower second minute and a quiet third",
                    {{10'000, "春"},
                     {20'000, "春眠"},
                     {30'000, "春眠不"},
                     {40'000, "春眠不觉"},
                     {70'000, "春眠不觉晓"},
                     {80'000, "春眠不觉晓外"},
                     {90'000, "春眠不觉晓外处"}},
                    3,
                    {4, 2, 0},
                    {{"处", 1}}},
        // A slip put right before the end is no wrong character.
        MinutesCase{"a corrected slip",
                    {{10'000, "春眠"}, {12'000, "春眠步"}, {14'000, "春眠"}, {20'000, "春眠不觉"}},
                    1,
                    {4},
                    {}},
        MinutesCase{"the same character missed twice goes first",
                    {{5'000, "春眠不觉晓外外闻啼鸟液"}},
                    1,
                    {8},
                    {{"处", 2}, {"夜", 1}}},
        // Typing on past the test's time shows as a minute of its own, and the line counts
        // only what was typed by the end.
        MinutesCase{"typing past the test's minutes",
                    {{30'000, "春眠"}, {75'000, "春眠不"}},
                    1,
                    {2, 1},
                    {},
                    "与记录不符: 按键记录比测试时间 (1 分钟) 长"}),
    [](const auto& test) {
        std::string name;
        for (const char c : std::string(test.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(TypistPage, CarriesTheLinesFiguresAndItsSample)
{
    const TypistPage page = pageOf({{10'000, "春眠"}, {20'000, "春眠不觉"}}, 2);
    EXPECT_EQ(page.name, "李四");
    EXPECT_EQ(page.minutes, 2);
    EXPECT_EQ(page.correct, 8); // bytes, as the board's column counts them
    EXPECT_EQ(page.wrong, 0);
    ASSERT_TRUE(page.speed);
    EXPECT_DOUBLE_EQ(*page.speed, 2.0); // 4 characters in 2 minutes
    EXPECT_EQ(page.sample, "范文 3: 春眠不觉晓处处闻啼鸟夜来风雨声");
    EXPECT_EQ(page.date.size(), 10u);
}

TEST(TypistPage, WithoutTheSampleCountsEveryCharacterTyped)
{
    const TypistPage page = pageOf({{10'000, "ab外"}}, 1, false);
    EXPECT_EQ(page.speedEachMinute, std::vector<double>{3});
    EXPECT_TRUE(page.mostMissed.empty());
    EXPECT_EQ(page.sample, "范文 3");
}

TEST(TypistPage, ALogThatDoesNotReadGivesNoMinutes)
{
    board::BoardRow line;
    line.name = "王五";
    line.minutes = 1;
    const TypistPage page = board::typistPageOf(line, "not a keystroke log", &poem());
    EXPECT_TRUE(page.speedEachMinute.empty());
    EXPECT_TRUE(page.mostMissed.empty());
}

TEST(TypistPages, AClassIsReadWithItsLogsOnePageATypistInTheRankingsOrder)
{
    quarvel::testing::TempFolder room;
    room.write("pc1/Text/Text3.txt", fixture::poemSampleFile());
    room.write("pc2/Text/Text3.txt", fixture::poemSampleFile());
    store::HistoryStore(room.path("pc1/History.db"))
        .append(fixture::poemTest("甲", {{20'000, "春眠"}}, 1));
    store::HistoryStore(room.path("pc2/History.db"))
        .append(fixture::poemTest("乙", {{20'000, "春眠"}, {40'000, "春眠不觉晓"}}, 1));
    const board::TypistPages read =
        board::readTypistPages({room.path("")}, board::NoSamples(), {}, board::RankBy::Latest);
    EXPECT_TRUE(read.read.errors.empty());
    ASSERT_EQ(read.pages.size(), 2u);
    EXPECT_EQ(read.pages[0].name, "乙");
    EXPECT_EQ(read.pages[0].place, 1);
    EXPECT_EQ(read.pages[0].verdict, "已核对"); // the sample beside its history
    EXPECT_EQ(read.pages[0].speedEachMinute, std::vector<double>{5});
    EXPECT_EQ(read.pages[1].name, "甲");
    EXPECT_EQ(read.pages[1].place, 2);
    EXPECT_EQ(read.pages[1].speedEachMinute, std::vector<double>{2});
}

TEST(TypistPages, AHallsRoundGivesEachSeatsPageFromItsLogOnTheRoundsText)
{
    // A round's results as the hall has them: no file of the board's, each line with its log,
    // checked and scored against the round's text, which no folder holds.
    board::RoundSamples roundTexts;
    roundTexts.addRoundSample(fixture::poemSampleFile());
    const auto hallLine = [](const std::string& seat, const std::string& name,
                             const std::vector<fixture::BoxText>& texts) {
        board::BoardRow line = board::boardRowOf(fixture::poemTest(name, texts, 1), "");
        line.source = "大厅 " + seat;
        line.sourceKind = board::SourceKind::Other;
        line.roundId = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
        return line;
    };
    std::vector<board::BoardRow> hall = {
        hallLine("A01", "丙", {{20'000, "春眠"}}),
        hallLine("A02", "丁", {{20'000, "春眠"}, {40'000, "春眠不觉晓处处闻"}})};
    const board::TypistPages read =
        board::readTypistPages({}, roundTexts, {}, board::RankBy::Latest, std::move(hall));
    EXPECT_TRUE(read.read.errors.empty());
    ASSERT_EQ(read.pages.size(), 2u);
    EXPECT_EQ(read.pages[0].name, "丁");
    EXPECT_EQ(read.pages[0].place, 1);
    EXPECT_EQ(read.pages[0].verdict, "已核对");
    EXPECT_EQ(read.pages[0].speedEachMinute, std::vector<double>{8});
    EXPECT_EQ(read.pages[1].name, "丙");
    EXPECT_EQ(read.pages[1].verdict, "已核对");
    EXPECT_EQ(read.pages[1].speedEachMinute, std::vector<double>{2});
}

} // namespace
