// The board's check of each line: a log replayed and scored against its sample gives the
// recorded figures or says which it does not, and the flags catch what no person types.
#include "board/board_table.h"
#include "board/ranking.h"
#include "board/sample_library.h"
#include "board/sources.h"
#include "board/typing_flags.h"
#include "board/verdict.h"
#include "core/ansi_text.h"
#include "core/character_count.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "core/text_file.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quarvel;
using board::BoardRow;
using board::VerdictKind;
using core::AnsiString;
using core::EditRoute;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return core::ansiFromUtf8(utf8);
}

/** The sample file's bytes as a PC keeps them: code page 936, Unix line ends. */
const std::string kSampleFile =
    A("打字是一门手艺，和写字一样。\nTyping 2026 靠的是练习。\n日复一日，字字分明。\n") +
    std::string(400, 'a') + "\n" + A("最后一行。");

/** The text the typing box scored against: every line end CR LF. */
const AnsiString& sampleText()
{
    static const AnsiString text = core::textFromFileBytes(kSampleFile).text;
    return text;
}

const board::SampleFolders& library()
{
    static const board::SampleFolders samples = [] {
        board::SampleFolders s;
        s.addFileBytes(kSampleFile);
        return s;
    }();
    return samples;
}

/** A log made as the typing test makes it: each change from the text before to the text after. */
class Recording
{
public:
    void change(std::int64_t atMs, const AnsiString& after, EditRoute route = EditRoute::Key,
                core::KeyPayment payment = {})
    {
        core::TypedChange change = core::changeBetween(m_text, after);
        change.route = route;
        change.payment = payment;
        m_log.record(atMs, change);
        m_text = after;
    }
    void refuse(std::int64_t atMs, const AnsiString& commit, core::KeyPayment payment = {})
    {
        m_log.record(atMs, {m_text.size(), 0, commit, EditRoute::RefusedCommit, payment});
    }
    /** Types the sample's next `characters` characters one key each, `every` ms apart. */
    void typeSample(std::size_t characters, const std::function<std::int64_t()>& interval,
                    std::int64_t& atMs)
    {
        for (std::size_t n = 0; n < characters && m_text.size() < sampleText().size(); ++n) {
            atMs += interval();
            change(atMs,
                   m_text + sampleText().substr(m_text.size(),
                                                core::ansiCharLength(sampleText(), m_text.size())));
        }
    }
    const AnsiString& text() const { return m_text; }
    const std::string& log() const { return m_log.bytes(); }

private:
    core::KeystrokeLog m_log;
    AnsiString m_text;
};

/** A history's line for the typed text, its figures those of the typing program's scoring. */
BoardRow lineOf(const Recording& recording, std::int32_t minutes = 10)
{
    BoardRow row;
    row.name = "张三";
    row.sourceKind = board::SourceKind::History;
    row.source = "pc1/History.db";
    row.minutes = minutes;
    row.startedUtc = "2026-12-16T09:00:00.000Z";
    row.finishedUtc = "2026-12-16T09:" + std::string(minutes < 10 ? "0" : "") +
                      std::to_string(minutes) + ":00.000Z";
    row.sampleDigit = 3;
    row.sampleSha256 = core::sha256Hex(kSampleFile);
    row.keystrokeLog = recording.log();
    const core::Score score = core::scoreTyping(sampleText(), recording.text());
    row.score = score.points();
    row.correct = score.correct;
    row.wrong = score.wrong;
    row.typed = score.typed;
    const core::CharacterCount characters = core::countCharacters(sampleText(), recording.text());
    row.speed = static_cast<double>(characters.correct) / minutes;
    row.accuracy = characters.typed > 0 ? static_cast<double>(characters.correct) /
                                              static_cast<double>(characters.typed)
                                        : 0;
    return row;
}

/** A few minutes of steady typing with a correction: what most tests are. */
Recording ordinaryTest()
{
    Recording r;
    std::mt19937 random(7);
    std::lognormal_distribution<double> human(std::log(180.0), 0.5);
    std::int64_t at = 0;
    r.typeSample(
        30, [&] { return static_cast<std::int64_t>(human(random)); }, at);
    r.change(at += 300, r.text() + "x");
    r.change(at += 400, r.text().substr(0, r.text().size() - 1)); // corrected
    r.change(at += 300, r.text() + "x");                          // and left
    r.typeSample(
        20, [&] { return static_cast<std::int64_t>(human(random)); }, at);
    return r;
}

std::string checked(BoardRow row, const board::SampleLibrary& samples = library())
{
    board::checkLine(row, samples);
    return board::verdictText(row.verdict);
}

struct VerdictCase
{
    const char* row;
    std::function<void(BoardRow&)> change;
    const char* starts; ///< how the verdict's text starts
    std::vector<std::string> says;
};

TEST(Verdict, EachLineGetsTheVerdictItsLogGives)
{
    const board::NoSamples none;
    const VerdictCase cases[] = {
        {"nominal: the log gives the recorded numbers", [](BoardRow&) {}, "已核对", {}},
        {"nominal: a line without a typed count takes score + 5 x wrong",
         [](BoardRow& r) { r.typed.reset(); },
         "已核对",
         {}},
        {"robustness: a history row without a log, its figures made up",
         [](BoardRow& r) {
             r.keystrokeLog.clear();
             r.correct = 532;
             r.score = 532;
         },
         "无法核对",
         {"没有按键记录"}},
        {"robustness: a Note.ini line",
         [](BoardRow& r) {
             r.keystrokeLog.clear();
             r.sourceKind = board::SourceKind::ResultsFile;
         },
         "无法核对",
         {"Note.ini"}},
        {"robustness: the score raised",
         [](BoardRow& r) { r.score += 4000; },
         "与记录不符",
         {"得分"}},
        {"robustness: the correct bytes changed",
         [](BoardRow& r) { r.correct = 532; },
         "与记录不符",
         {"正确 532, 重算 "}},
        {"robustness: the wrong bytes hidden",
         [](BoardRow& r) { r.wrong = 0; },
         "与记录不符",
         {"错误 0, 重算 "}},
        {"robustness: the accuracy made 500 %",
         [](BoardRow& r) { r.accuracy = 5.0; },
         "与记录不符",
         {"正确率 500.0%"}},
        {"robustness: a log copied from another test",
         [](BoardRow& r) {
             Recording other;
             std::int64_t at = 0;
             other.typeSample(
                 5, [] { return 200; }, at);
             r.keystrokeLog = other.log();
         },
         "与记录不符",
         {"得分", "正确"}},
        {"robustness: no sample at hand has the digest",
         [](BoardRow& r) { r.sampleSha256 = std::string(64, 'a'); },
         "无法核对",
         {"没有找到这篇范文", "aaaaaaaaaaaa"}},
        {"robustness: a test on no sample file",
         [](BoardRow& r) { r.sampleSha256.clear(); },
         "无法核对",
         {"没有使用范文文件"}},
        {"robustness: a log that is no log",
         [](BoardRow& r) { r.keystrokeLog = "QKLX" + r.keystrokeLog.substr(4); },
         "无法核对",
         {"按键记录无法读取", "不是按键记录", "第 0 字节"}},
        {"robustness: a log cut off in a change",
         [](BoardRow& r) { r.keystrokeLog.resize(r.keystrokeLog.size() - 1); },
         "无法核对",
         {"按键记录无法读取", "记录不完整"}},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.row);
        BoardRow row = lineOf(ordinaryTest());
        c.change(row);
        const std::string text = checked(row);
        EXPECT_TRUE(text.starts_with(c.starts)) << text;
        for (const std::string& said : c.says)
            EXPECT_NE(text.find(said), std::string::npos) << text;
    }
    EXPECT_TRUE(checked(lineOf(ordinaryTest()), none).starts_with("无法核对")) << "no samples";
}

TEST(Verdict, ALineThatDoesNotMatchRanksByTheReplaysFigures)
{
    const Recording typed = ordinaryTest();
    BoardRow honest = lineOf(typed);
    BoardRow raised = lineOf(typed);
    raised.score = 999999;
    raised.correct = 999999;
    board::checkLine(honest, library());
    board::checkLine(raised, library());
    EXPECT_EQ(raised.verdict.kind, VerdictKind::Mismatch);
    EXPECT_EQ(raised.score, honest.score);
    EXPECT_EQ(raised.correct, honest.correct);
    EXPECT_NE(board::verdictText(raised.verdict)
                  .find("得分 999999, 重算 " + std::to_string(honest.score)),
              std::string::npos);
    // The log is dropped once checked: a board of 100,000 lines keeps none.
    EXPECT_TRUE(honest.keystrokeLog.empty());
    EXPECT_EQ(board::cellOf(raised, 1, board::kVerdictColumn), board::verdictText(raised.verdict));
}

TEST(Verdict, AResumeWhoseTextNoKeyTypedDoesNotMatch)
{
    Recording r;
    std::int64_t at = 0;
    r.typeSample(
        20, [] { return 200; }, at);
    // The journal's text edited while the program was down: the resume puts back more.
    r.change(at + 1000, r.text() + sampleText().substr(r.text().size(), 100), EditRoute::Resume);
    BoardRow row = lineOf(r);
    row.status = "resumed";
    const std::string text = checked(row);
    EXPECT_TRUE(text.starts_with("与记录不符")) << text;
    EXPECT_NE(text.find("续测时放回的文本"), std::string::npos) << text;
}

/** A history's test of the sample (below). */
core::FinishedTest finishedTest(const std::string& id, std::int64_t score, std::string log);

/** The score of what a recording typed, as the typing box scored it. */
std::int64_t scoreOf(const AnsiString& typed)
{
    return core::scoreTyping(sampleText(), typed).points();
}

TEST(Verdict, ALogThatRunsPastItsMinutesRanksByWhatWasTypedByTheEnd)
{
    struct Case
    {
        const char* row;
        std::function<BoardRow()> line;
        std::function<AnsiString()> typedByTheEnd; ///< nothing: the line is 已核对
        std::string says;
    };
    const Case cases[] = {
        {"robustness: the minutes lowered from 10 to 5 in the history, the speed made to fit",
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 100, [] { return 5000; }, at); // 500 s
             BoardRow row = lineOf(r, 5);
             row.finishedUtc = "2026-12-16T09:10:00.000Z";
             return row;
         },
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 62, [] { return 5000; }, at); // up to 310 s: 5 minutes and the last tick's delay
             return r.text();
         },
         "按键记录比测试时间 (5 分钟) 长 200 秒, 只计到测试结束"},
        {"robustness: typing five minutes past the end",
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 60, [] { return 200; }, at);
             at = 15 * 60 * 1000;
             r.typeSample(
                 30, [] { return 200; }, at);
             return lineOf(r);
         },
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 60, [] { return 200; }, at);
             return r.text();
         },
         "只计到测试结束"},
        {"nominal: a key within the last tick's delay counts",
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 10, [] { return 300; }, at);
             r.change(10 * 60 * 1000 + 5000, r.text() + "x");
             return lineOf(r);
         },
         nullptr, "已核对"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        BoardRow row = c.line();
        board::checkLine(row, library());
        const std::string text = board::verdictText(row.verdict);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (!c.typedByTheEnd) {
            EXPECT_EQ(row.verdict.kind, VerdictKind::Verified) << text;
            continue;
        }
        EXPECT_EQ(row.verdict.kind, VerdictKind::Mismatch) << text;
        EXPECT_EQ(row.score, scoreOf(c.typedByTheEnd())) << text;
    }
}

TEST(Verdict, AResumedTestRanksByWhatItsKeysTyped)
{
    Recording r;
    std::int64_t at = 0;
    r.typeSample(
        20, [] { return 200; }, at);
    const std::size_t keyed = r.text().size();
    const AnsiString putBack = sampleText().substr(keyed, 100);
    r.change(at += 1000, r.text() + putBack, EditRoute::Resume);
    r.typeSample(
        5, [] { return 200; }, at);
    BoardRow row = lineOf(r);
    row.status = "resumed";
    board::checkLine(row, library());
    EXPECT_EQ(row.verdict.kind, VerdictKind::Mismatch);
    const AnsiString typedByKeys =
        r.text().substr(0, keyed) + r.text().substr(keyed + putBack.size());
    EXPECT_EQ(row.score, scoreOf(typedByKeys)) << board::verdictText(row.verdict);
}

TEST(Verdict, AResumeShorterThanItsMinutesIsFlagged)
{
    // The journal's time left raised while the program was down: 55.7 s from start to finish
    // for a test of 60 s, which a pause could only have made longer.
    const auto resumed = [](const char* finished) {
        Recording r;
        std::int64_t at = 0;
        r.typeSample(
            20, [] { return 500; }, at);
        r.change(at += 2000, r.text(), EditRoute::Resume);
        r.typeSample(
            40, [] { return 500; }, at);
        BoardRow row = lineOf(r, 1);
        row.status = "resumed";
        row.finishedUtc = finished;
        board::checkLine(row, library());
        return row;
    };
    const BoardRow edited = resumed("2026-12-16T09:00:55.700Z");
    const std::string flags = board::flagsText(edited.verdict.flags);
    EXPECT_NE(flags.find("续测时间不符"), std::string::npos) << flags;
    EXPECT_FALSE(board::provenClean(edited));

    const BoardRow paused = resumed("2026-12-16T09:03:00.000Z"); // two minutes' pause
    EXPECT_EQ(board::flagsText(paused.verdict.flags), "续测, 中断 120 秒");
    EXPECT_EQ(paused.verdict.kind, VerdictKind::Verified);
}

TEST(Verdict, WhereTheOrganiserNamedTheSamplesNoOtherVerifies)
{
    board::SampleFolders organisers;
    organisers.addFileBytes(A("组织者给的范文。\n"));
    const board::SamplesInTurn besideThePc(organisers, library());
    const board::VerdictSettings named{.organisersSamples = &organisers};
    struct Case
    {
        const char* row;
        const board::SampleLibrary& samples;
        board::VerdictSettings settings;
        std::function<void(BoardRow&)> change;
        std::string starts;
    };
    const Case cases[] = {
        {"robustness: the PC's own sample file, changed there", besideThePc, named,
         [](BoardRow&) {}, "无法核对: 范文不是组织者给的"},
        {"robustness: a sample nowhere at hand", organisers, named, [](BoardRow&) {},
         "无法核对: 范文不是组织者给的"},
        {"robustness: a raised score on the PC's sample still ranks by its replay", besideThePc,
         named, [](BoardRow& r) { r.score += 4000; }, "与记录不符"},
        {"nominal: no samples named, the PC's verify", library(), {}, [](BoardRow&) {}, "已核对"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        BoardRow row = lineOf(ordinaryTest());
        const std::int64_t honest = row.score;
        c.change(row);
        board::checkLine(row, c.samples, c.settings);
        EXPECT_TRUE(board::verdictText(row.verdict).starts_with(c.starts))
            << board::verdictText(row.verdict);
        if (row.verdict.kind == VerdictKind::Mismatch) {
            EXPECT_EQ(row.score, honest);
        }
    }

    // Read from a PC's folder as the board reads it: the sample beside the history is the
    // typist's, and the organiser named another folder.
    TempFolder pc;
    TempFolder folder;
    pc.write("Text/Text3.txt", kSampleFile);
    folder.write("round1.txt", A("组织者给的范文。\n"));
    const Recording typed = ordinaryTest();
    const BoardRow real = lineOf(typed);
    core::FinishedTest test = finishedTest("t", real.score, typed.log());
    test.correctBytes = real.correct;
    test.wrongBytes = real.wrong;
    test.typedBytes = *real.typed;
    test.speed = *real.speed;
    test.accuracy = *real.accuracy;
    store::HistoryStore(pc.path("History.db")).append(test);
    board::SampleFolders given;
    ASSERT_EQ(given.addFolder(folder.path("")), 1u);
    for (const bool organiserNamed : {false, true}) {
        SCOPED_TRACE(organiserNamed ? "samples named" : "no samples named");
        board::BoardData data;
        board::LineChecking checking{&given, {}};
        if (organiserNamed)
            checking.settings.organisersSamples = &given;
        board::readSource(pc.path(""), data, nullptr, checking);
        ASSERT_EQ(data.rows.size(), 1u);
        EXPECT_EQ(board::verdictText(data.rows[0].verdict),
                  organiserNamed ? "无法核对: 范文不是组织者给的" : "已核对");
    }
}

TEST(Verdict, TwoTestsWithOneLogAreFlaggedInEverySource)
{
    TempFolder room;
    room.write("pc1/Text/Text3.txt", kSampleFile);
    room.write("pc2/Text/Text3.txt", kSampleFile);
    room.write("pc3/Text/Text3.txt", kSampleFile);
    const auto store = [&](const std::string& pc, const std::string& id, const std::string& name,
                           const Recording& typed) {
        const BoardRow real = lineOf(typed);
        core::FinishedTest test = finishedTest(id, real.score, typed.log());
        test.name = name;
        test.correctBytes = real.correct;
        test.wrongBytes = real.wrong;
        test.typedBytes = *real.typed;
        test.speed = *real.speed;
        test.accuracy = *real.accuracy;
        store::HistoryStore(room.path(pc + "/History.db")).append(test);
    };
    const Recording typed = ordinaryTest();
    Recording own;
    std::int64_t at = 0;
    std::mt19937 random(11);
    std::lognormal_distribution<double> human(std::log(220.0), 0.5);
    own.typeSample(
        40, [&] { return static_cast<std::int64_t>(human(random)); }, at);
    store("pc1", "t1", "张三", typed);
    store("pc2", "t2", "李四", typed); // the row copied to another PC under another name
    store("pc3", "t3", "王五", own);

    board::BoardData data;
    board::readSource(room.path(""), data);
    board::flagCopiedLogs(data);
    ASSERT_EQ(data.rows.size(), 3u);
    for (const BoardRow& row : data.rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.verdict.kind, VerdictKind::Verified) << "each log replays as recorded";
        const bool copied = row.name != "王五";
        EXPECT_EQ(row.verdict.flags.copiedLog, copied);
        EXPECT_EQ(board::flagsText(row.verdict.flags).find("按键记录与另一次测试的完全相同") !=
                      std::string::npos,
                  copied);
        EXPECT_EQ(board::provenClean(row), !copied);
    }
    board::RowFilter proven;
    proven.verifiedOnly = true;
    const std::vector<BoardRow> clean = board::filtered(data.rows, proven);
    ASSERT_EQ(clean.size(), 1u);
    EXPECT_EQ(clean[0].name, "王五");

    // The same test read twice (a PC's history and the hall it went to) is no copy.
    board::BoardData twice;
    board::readSource(room.path("pc1"), twice);
    board::readSource(room.path("pc1/History.db"), twice);
    board::flagCopiedLogs(twice);
    ASSERT_EQ(twice.rows.size(), 2u);
    EXPECT_FALSE(twice.rows[0].verdict.flags.copiedLog);
    EXPECT_FALSE(twice.rows[1].verdict.flags.copiedLog);
}

// ---- flags ----

board::TypingFlags flagsOf(const BoardRow& line)
{
    BoardRow row = line;
    board::checkLine(row, library());
    return row.verdict.flags;
}

/** 400 keys of the sample at intervals drawn from `interval`. */
Recording keysAt(const std::function<std::int64_t()>& interval, std::size_t keys = 400)
{
    Recording r;
    std::int64_t at = 0;
    r.typeSample(keys, interval, at);
    return r;
}

TEST(TypingFlags, KeysAtAnEvenDelayAreAMachinesAndAPersonsAreNot)
{
    const board::TypingFlags machine = flagsOf(lineOf(keysAt([] { return 25; })));
    EXPECT_TRUE(machine.machineRegular);
    EXPECT_LT(machine.mostRegular, 0.01);
    EXPECT_NE(board::flagsText(machine).find("按键间隔过于均匀"), std::string::npos);

    // A timer's jitter does not hide a machine: 25 ms give or take 2.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> jitter(23, 27);
    EXPECT_TRUE(flagsOf(lineOf(keysAt([&] { return jitter(random); }))).machineRegular);

    // A person's intervals, log-normal and wide (coefficient of variation about 0.5).
    std::lognormal_distribution<double> human(std::log(200.0), 0.5);
    const board::TypingFlags person =
        flagsOf(lineOf(keysAt([&] { return static_cast<std::int64_t>(human(random)); })));
    EXPECT_FALSE(person.machineRegular) << person.mostRegular;
    EXPECT_GT(person.mostRegular, 0.3);
    EXPECT_EQ(board::flagsText(person), "");

    // Fewer keys than a window are not judged, however even.
    EXPECT_FALSE(flagsOf(lineOf(keysAt([] { return 25; }, 250))).machineRegular);
}

TEST(TypingFlags, AFewPausesDoNotMakeAMachinesKeysUneven)
{
    struct Case
    {
        const char* typist;
        std::function<std::int64_t(int key)> interval;
        bool even;
    };
    std::mt19937 random(11);
    std::lognormal_distribution<double> human(std::log(200.0), 0.5);
    std::lognormal_distribution<double> steady(std::log(200.0), 0.3);
    std::uniform_int_distribution<int> jitter(140, 160);
    const Case cases[] = {
        {"robustness: 150 ms, a 3 s pause every hundred keys",
         [](int key) { return key % 100 == 99 ? 3000 : 150; }, true},
        {"robustness: 150 ms, a pause of 2 to 20 s every 30 keys",
         [](int key) { return key % 30 == 29 ? 2000 + 600 * (key % 31) : 150; }, true},
        {"robustness: 150 ms give or take 10, pauses every 50 keys",
         [&](int key) { return key % 50 == 49 ? 4000 : jitter(random); }, true},
        {"nominal: a person, log-normal (coefficient of variation about 0.5)",
         [&](int) { return static_cast<std::int64_t>(human(random)); }, false},
        {"nominal: the steadiest person, log-normal with a spread of 0.3",
         [&](int) { return static_cast<std::int64_t>(steady(random)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typist);
        int key = 0;
        const board::TypingFlags flags =
            flagsOf(lineOf(keysAt([&] { return c.interval(key++); }, 460)));
        EXPECT_EQ(flags.machineRegular, c.even) << flags.mostRegular;
        EXPECT_EQ(board::flagsText(flags).find("按键间隔过于均匀") != std::string::npos, c.even)
            << board::flagsText(flags);
    }
}

TEST(TypingFlags, ChineseSpeedsAboveTheRecordsAndCommitsLongerThanPinyinGivesAreFlagged)
{
    struct Case
    {
        const char* row;
        std::function<BoardRow()> line;
        std::string says; ///< empty: not flagged
    };
    const auto commits = [](int count, int characters) {
        Recording r;
        std::int64_t at = 0;
        AnsiString text;
        for (int n = 0; n < count; ++n) {
            for (int c = 0; c < characters; ++c)
                text += A("字");
            r.change(at += 12000, text, EditRoute::InputMethodCommit);
        }
        return lineOf(r);
    };
    const Case cases[] = {
        {"robustness: 46 commits of 50 characters", [&] { return commits(46, 50); },
         "整段输入 (一次加入 50 字, 超过 36 字的共 46 次)"},
        {"robustness: one commit of 37 characters", [&] { return commits(1, 37); },
         "整段输入 (一次加入 37 字)"},
        {"nominal: commits of 36 characters, fcitx5's longest", [&] { return commits(40, 36); },
         ""},
        {"robustness: 364 characters a minute",
         [] {
             int key = 0;
             return lineOf(keysAt([&] { return key++ % 2 == 0 ? 165 : 164; }, 300));
         },
         "速度超过上限 (36"},
        {"robustness: about 1,000 characters a minute",
         [] { return lineOf(keysAt([] { return 60; }, 300)); }, "速度超过上限 (1000 字/分)"},
        {"nominal: 300 characters a minute, below the records' sustained speed",
         [] { return lineOf(keysAt([] { return 200; }, 300)); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        board::TypingFlags flags = flagsOf(c.line());
        flags.machineRegular = false; // even keys are another flag's
        const std::string text = board::flagsText(flags);
        if (c.says.empty())
            EXPECT_EQ(text, "");
        else
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

TEST(TypingFlags, EachFlagNamesWhatTheLogShows)
{
    struct Case
    {
        const char* row;
        std::function<BoardRow()> line;
        std::string says; ///< empty: no flag at all
    };
    const Case cases[] = {
        {"nominal: an ordinary test raises none", [] { return lineOf(ordinaryTest()); }, ""},
        {"robustness: 200 characters added at once",
         [] {
             Recording r;
             r.change(1000, sampleText().substr(0, 400), EditRoute::InputMethodCommit);
             return lineOf(r);
         },
         "整段输入 (一次加入 "},
        {"robustness: a key route adding 200 characters (a paste)",
         [] {
             Recording r;
             r.change(1000, sampleText().substr(0, 400));
             return lineOf(r);
         },
         "整段输入"},
        {"nominal: an undo that puts back what was deleted is no insert",
         [] {
             Recording r;
             std::int64_t at = 0;
             std::mt19937 random(5);
             std::lognormal_distribution<double> human(std::log(200.0), 0.5);
             r.typeSample(
                 150, [&] { return static_cast<std::int64_t>(human(random)); }, at);
             const AnsiString whole = r.text();
             r.change(at += 500, whole.substr(0, 20));
             r.change(at += 700, whole);
             return lineOf(r);
         },
         ""},
        {"robustness: a commit the box refused",
         [] {
             Recording r = ordinaryTest();
             r.refuse(30000, sampleText().substr(0, 300));
             return lineOf(r);
         },
         "整段输入 (拒收 1 次)"},
        {"nominal: every key a keyboard's",
         [] {
             Recording r;
             r.change(1000, "a", EditRoute::Key, {core::KeySource::Keyboard, 1, 0});
             r.change(1400, "ab", EditRoute::Key, {core::KeySource::Keyboard, 1, 0});
             r.change(1700, "a", EditRoute::Key, {core::KeySource::Keyboard, 1, 1});
             r.change(2900, "a" + A("打字"), EditRoute::InputMethodCommit,
                      {core::KeySource::Keyboard, 6, 0});
             return lineOf(r);
         },
         ""},
        {"robustness: XTEST's keys, a program's key event and a clipboard's commit",
         [] {
             Recording r;
             r.change(1000, "a", EditRoute::Key, {core::KeySource::Keyboard, 1, 0});
             r.change(1100, "ab", EditRoute::Key, {core::KeySource::Xtest, 0, 0});
             r.change(1200, "abc", EditRoute::Key, {core::KeySource::Xtest, 0, 0});
             r.refuse(1300, "d", {core::KeySource::Synthetic, 0, 0});
             r.change(1400, "abc" + A("打字是一门手艺"), EditRoute::InputMethodCommit,
                      {core::KeySource::TooFewKeys, 2, 0});
             return lineOf(r);
         },
         "非键盘输入 4 处"},
        {"nominal: a change refused as unpaid is no commit refused as too long",
         [] {
             Recording r = ordinaryTest();
             r.refuse(30000, "x", {core::KeySource::Xtest, 0, 0});
             BoardRow row = lineOf(r);
             board::checkLine(row, library());
             EXPECT_EQ(board::flagsText(row.verdict.flags), "非键盘输入 1 处");
             return lineOf(r);
         },
         "非键盘输入 1 处"},
        {"robustness: keys where the window could not see the keyboards",
         [] {
             Recording r;
             r.change(1000, "a", EditRoute::Key, {core::KeySource::Unconfirmed, 0, 0});
             r.change(1400, "ab", EditRoute::Key, {core::KeySource::Unconfirmed, 0, 0});
             return lineOf(r);
         },
         "按键来源无法确认"},
        {"robustness: 221 characters in 4.8 s",
         [] { return lineOf(keysAt([] { return 22; }, 221)); }, "速度超过上限"},
        {"robustness: a resume after a gap",
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 10, [] { return 300; }, at);
             r.change(at + 500, r.text(), EditRoute::Resume);
             BoardRow row = lineOf(r);
             row.status = "resumed";
             row.finishedUtc = "2026-12-16T09:12:05.000Z"; // 10 minutes of test, 125 s apart
             return row;
         },
         "续测, 中断 125 秒"},
        {"robustness: a round's test resumed after a gap, gone on by the round's clock",
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 10, [] { return 300; }, at);
             r.change(at + 500, r.text(), EditRoute::Resume);
             r.change(at + 500 + 95'000, r.text(), EditRoute::Resume);
             BoardRow row = lineOf(r);
             row.status = "resumed";
             row.finishedUtc = "2026-12-16T09:10:00.000Z"; // the round's 10 minutes, no more
             return row;
         },
         "续测, 中断 95 秒"},
        {"robustness: keys beyond the test's minutes",
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 10, [] { return 300; }, at);
             r.change(3 * 60 * 1000 + 30 * 1000, r.text() + "x");
             return lineOf(r, 3);
         },
         "按键时间超出测试时间 30 秒"},
        {"robustness: a log longer than from start to finish",
         [] {
             Recording r;
             std::int64_t at = 0;
             r.typeSample(
                 10, [] { return 300; }, at);
             r.change(9 * 60 * 1000, r.text() + "x");
             BoardRow row = lineOf(r);
             row.finishedUtc = "2026-12-16T09:05:00.000Z";
             return row;
         },
         "按键时间超出测试时间 240 秒"},
        {"robustness: a hall row arriving long after its finish",
         [] {
             BoardRow row = lineOf(ordinaryTest());
             row.sourceKind = board::SourceKind::Other;
             row.arrivedUtc = "2026-12-16T09:40:00.000Z";
             return row;
         },
         "到达晚于完成 30 分钟"},
        {"nominal: a hall row arriving at once",
         [] {
             BoardRow row = lineOf(ordinaryTest());
             row.arrivedUtc = "2026-12-16T09:10:01.000Z";
             return row;
         },
         ""},
        {"robustness: a log-less hall row arriving long after",
         [] {
             BoardRow row = lineOf(ordinaryTest());
             row.keystrokeLog.clear();
             row.arrivedUtc = "2026-12-17T09:10:00.000Z";
             return row;
         },
         "到达晚于完成 1440 分钟"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        BoardRow row = c.line();
        const std::int64_t score = row.score;
        board::checkLine(row, library());
        const std::string text = board::flagsText(row.verdict.flags);
        if (c.says.empty())
            EXPECT_EQ(text, "");
        else
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (row.verdict.kind == VerdictKind::Verified) {
            EXPECT_EQ(row.score, score) << "a flag never changes a score";
        }
        EXPECT_EQ(board::cellOf(row, 1, board::kFlagsColumn), text);
    }
}

TEST(TypingFlags, TheSpeedLimitIsTheOrganisers)
{
    const BoardRow fast = lineOf(keysAt([] { return 40; }, 300)); // 1,500 characters a minute
    BoardRow row = fast;
    board::checkLine(row, library());
    EXPECT_GT(row.verdict.flags.fastestRate, 0);
    row = fast;
    board::checkLine(row, library(), {.speedLimit = 2000});
    EXPECT_EQ(row.verdict.flags.fastestRate, 0);
}

// ---- the property: whatever is typed, the board verifies it, and any figure altered shows ----

/** Random edits as a typist makes them: keys, commits, deletions in the middle, an undo. */
Recording randomTest(unsigned seed)
{
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    Recording r;
    std::int64_t at = 0;
    AnsiString undone;
    for (int step = 0; step < 300; ++step) {
        at += 50 + static_cast<std::int64_t>(pick(900));
        AnsiString text = r.text();
        const auto next = [&] {
            const std::size_t end = text.size();
            if (end < sampleText().size() && pick(5) != 0)
                return sampleText().substr(end, core::ansiCharLength(sampleText(), end));
            static const AnsiString wrong[] = {"x", A("字"), "\r\n", A("阿"), "7"};
            return wrong[pick(std::size(wrong))];
        };
        switch (pick(8)) {
        case 0:
        case 1:
        case 2:
            r.change(at, text + next());
            break;
        case 3:
            for (std::size_t n = 1 + pick(8); n > 0; --n)
                text += next();
            r.change(at, text, EditRoute::InputMethodCommit);
            break;
        case 4: // a character deleted in the middle
            if (!text.empty()) {
                const std::size_t from = pick(text.size());
                std::size_t i = 0;
                while (i + core::ansiCharLength(text, i) <= from)
                    i += core::ansiCharLength(text, i);
                text.erase(i, core::ansiCharLength(text, i));
                r.change(at, text);
            }
            break;
        case 5: // a key typed in the middle
            if (!text.empty()) {
                text.insert(pick(text.size()), "y");
                r.change(at, text);
            }
            break;
        case 6: // a word selected and deleted, then taken back
            if (text.size() > 6) {
                undone = text;
                text.erase(text.size() / 2, 4);
                r.change(at, text);
                r.change(at += 300, undone);
            }
            break;
        default:
            if (!text.empty())
                r.change(at, text.substr(0, text.size() - 1));
            break;
        }
    }
    return r;
}

TEST(VerdictProperty, RandomEditsVerifyAndAnyFigureAlteredDoesNot)
{
    const struct
    {
        const char* name;
        std::function<void(BoardRow&)> alter;
    } alterations[] = {
        {"得分", [](BoardRow& r) { r.score += 1; }},
        {"正确", [](BoardRow& r) { r.correct -= 1; }},
        {"错误", [](BoardRow& r) { r.wrong += 1; }},
        {"输入", [](BoardRow& r) { *r.typed += 2; }},
        {"正确率", [](BoardRow& r) { *r.accuracy += *r.accuracy > 0.5 ? -0.01 : 0.01; }},
        {"速度", [](BoardRow& r) { *r.speed += 1; }},
    };
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Recording typed = randomTest(seed);
        ASSERT_EQ(core::replayKeystrokeLog(typed.log()), typed.text());
        const BoardRow line = lineOf(typed);
        EXPECT_EQ(checked(line), "已核对");
        for (const auto& alteration : alterations) {
            SCOPED_TRACE(alteration.name);
            BoardRow altered = line;
            alteration.alter(altered);
            const std::string text = checked(altered);
            EXPECT_TRUE(text.starts_with("与记录不符: ")) << text;
            EXPECT_NE(text.find(std::string(alteration.name) + " "), std::string::npos) << text;
        }
    }
}

// ---- the samples and the board's own reads ----

TEST(SampleLibrary, FindsASampleByItsDigestAsTheTypingProgramReadsIt)
{
    TempFolder pc;
    pc.write("Text/Text3.txt", kSampleFile);
    pc.write("Text/Text4.txt", "\xEF\xBB\xBF" + core::utf8FromAnsi(A("第二篇\n范文")));
    board::SampleFolders beside;
    EXPECT_EQ(beside.addProgramFolder(pc.path("")), 2u);
    const AnsiString* found = beside.sampleOf(core::sha256Hex(kSampleFile));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, sampleText()); // line ends made CR LF, as the box had them
    const AnsiString* utf8 =
        beside.sampleOf(core::sha256Hex("\xEF\xBB\xBF" + core::utf8FromAnsi(A("第二篇\n范文"))));
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(*utf8, A("第二篇\r\n范文")); // in code page 936, as scored

    // The organiser's folder: its own files and those of its Text folder, each kept once.
    TempFolder organiser;
    organiser.write("冬季赛.txt", kSampleFile);
    organiser.write("Text/Text9.txt", "abc");
    board::SampleFolders named;
    EXPECT_EQ(named.addFolder(organiser.path("")), 2u);
    EXPECT_EQ(named.size(), 2u);
    EXPECT_NE(named.sampleOf(core::sha256Hex("abc")), nullptr);
    EXPECT_EQ(named.sampleOf(std::string(64, '0')), nullptr);
    EXPECT_EQ(board::SampleFolders().addFolder(organiser.path("nothing-here")), 0u);
}

core::FinishedTest finishedTest(const std::string& id, std::int64_t score, std::string log)
{
    core::FinishedTest test;
    test.id = id;
    test.name = "张三";
    test.startedUtc = "2026-12-16T09:00:00.000Z";
    test.finishedUtc = "2026-12-16T09:10:00.000Z";
    test.minutes = 10;
    test.sampleDigit = 3;
    test.sampleSha256 = core::sha256Hex(kSampleFile);
    test.score = score;
    test.correctBytes = score;
    test.typedBytes = score;
    test.host = "pc1";
    test.typedEvery10s = std::vector<std::int64_t>(60, 5);
    test.keystrokeLog = std::move(log);
    return test;
}

TEST(BoardVerdict, AHistoryWithAHandMadeRowNeverVerifiesIt)
{
    TempFolder pc;
    pc.write("Text/Text3.txt", kSampleFile);
    const Recording typed = ordinaryTest();
    const BoardRow real = lineOf(typed);
    {
        store::HistoryStore history(pc.path("History.db"));
        core::FinishedTest test = finishedTest("real", real.score, typed.log());
        test.correctBytes = real.correct;
        test.wrongBytes = real.wrong;
        test.typedBytes = *real.typed;
        test.speed = *real.speed;
        test.accuracy = *real.accuracy;
        history.append(test);
        // Made by hand: a score no one typed, with no log, or with another test's log.
        history.append(finishedTest("by-hand", 4000, ""));
        history.append(finishedTest("copied-log", 4000, typed.log()));
    }
    board::BoardData data;
    board::readSource(pc.path(""), data);
    ASSERT_EQ(data.rows.size(), 3u);
    for (const BoardRow& row : data.rows) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(row.keystrokeLog.empty()) << "no line keeps its log";
        if (row.id == "real") {
            // The history keeps the log and the board finds the sample beside it.
            EXPECT_EQ(row.verdict.kind, VerdictKind::Verified) << board::verdictText(row.verdict);
        } else {
            EXPECT_NE(row.verdict.kind, VerdictKind::Verified) << board::verdictText(row.verdict);
        }
        if (row.id == "by-hand") {
            EXPECT_EQ(board::verdictText(row.verdict).rfind("无法核对", 0), 0u);
            EXPECT_EQ(row.score, 4000); // nothing to rank it by but what it says
        }
        if (row.verdict.kind == VerdictKind::Mismatch) {
            EXPECT_EQ(row.score, real.score); // ranked by what its log gives
        }
    }
}

TEST(HistoryRead, TheBoardsReadTakesTheDigestButNotTheCurveOrTheHost)
{
    TempFolder pc;
    store::HistoryStore(pc.path("History.db")).append(finishedTest("t", 10, ""));
    const auto tests = store::readHistory(pc.path("History.db"), store::HistoryDetail::Checked);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].sampleSha256, core::sha256Hex(kSampleFile));
    EXPECT_EQ(tests[0].score, 10);
    EXPECT_TRUE(tests[0].typedEvery10s.empty());
    EXPECT_TRUE(tests[0].host.empty());
}

TEST(TypingFlags, CharactersCountADoubleByteOnce)
{
    EXPECT_EQ(board::charactersOf(""), 0);
    EXPECT_EQ(board::charactersOf("abc"), 3);
    EXPECT_EQ(board::charactersOf(A("打字ab")), 4);
    EXPECT_EQ(board::charactersOf("\xB4"), 1); // a lead byte cut off
}

} // namespace
