// A contest round's test on the element model: its start, its extension and its early end.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/keystroke_log_reader.h"
#include "core/messages.h"
#include "core/sha256.h"
#include "core/test_length.h"
#include "core/typing_test.h"
#include "tests/support/element_model.h"
#include "tests/support/fake_clocks.h"
#include "tests/support/kept_records.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace quarvel::core;
using quarvel::testing::ElementModel;
using quarvel::testing::FakeTicks;
using quarvel::testing::FakeUtc;
using quarvel::testing::FixedClock;
using quarvel::testing::KeptHistory;
using quarvel::testing::KeptJournal;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

/** The round's sample file: plain text in code page 936, as an organiser would hand it out. */
const std::string kRoundSample = ansiFromUtf8("比赛的文章");

class RoundTestFixture : public ::testing::Test
{
protected:
    RoundTestFixture()
    {
        // No Text/ at all: a round's test never reads it.
        folder.write("zvNote.txt", "notice");
        model.onTypedTextChange = [this] { test.RichEdit2Change(); };
    }

    RoundTest round(const AnsiString& name = "A01", std::int32_t minutes = 1,
                    std::int64_t latenessMs = 0) const
    {
        return {"round-1", kRoundSample, name, minutes, latenessMs};
    }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i) {
            ticks.now += 1000;
            test.Timer1Timer();
        }
    }
    std::string results() const { return folder.read("Note.ini"); }

    TempFolder folder;
    ProgramFiles files{folder.folder()};
    FixedClock clock;
    FakeTicks ticks;
    FakeUtc utc;
    KeptHistory history;
    KeptJournal journal;
    ElementModel model;
    TypingTest test{model, files, clock, &ticks, &history, &utc, &journal};
};

TEST_F(RoundTestFixture, StartsOnTheRoundsSampleWithEveryGuardOfARunningTest)
{
    model.clipboardText = true;
    model.checkBox1 = true; // a drawn digit would need Text/, which is not there
    model.setText(TextElement::MaskEdit1, "10");
    test.startRound(round("A01", 1, 2500));

    EXPECT_TRUE(test.running());
    EXPECT_EQ(model.sampleText(), kRoundSample);
    EXPECT_EQ(model.text(TextElement::Edit1), "A01");
    EXPECT_EQ(model.text(TextElement::MaskEdit1), "1") << "the round's length, not the box's";
    EXPECT_EQ(model.text(TextElement::Caption), A("Quarvel打字测试软件--A01--正在测试..."));
    EXPECT_EQ(test.RemainingSeconds, 60) << "a late start still has the whole length";
    EXPECT_TRUE(model.inputLocked);
    EXPECT_FALSE(model.clipboardText) << "the clipboard is emptied at the start";
    EXPECT_FALSE(model.typingReadOnly());
    EXPECT_FALSE(model.enabled(SwitchElement::Button1));
    EXPECT_FALSE(model.enabled(SwitchElement::N2));
    EXPECT_EQ(model.focus, FocusElement::RichEdit2);
    ASSERT_EQ(journal.saves.size(), 1u) << "saved at once, as any start";
    EXPECT_EQ(journal.saves[0].roundId, "round-1");
    EXPECT_EQ(journal.saves[0].startLatenessMs, 2500);
    EXPECT_EQ(journal.saves[0].sampleDigit, -1);
    EXPECT_EQ(journal.saves[0].sampleSha256, sha256Hex(kRoundSample));
    EXPECT_EQ(test.roundId(), "round-1");

    model.type(A("比赛"));
    tick(60);
    EXPECT_FALSE(test.running());
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=4;4;0;1\r\n"));
    ASSERT_EQ(history.rows.size(), 1u);
    const FinishedTest& row = history.rows[0];
    EXPECT_EQ(row.roundId, "round-1");
    EXPECT_EQ(row.startLatenessMs, 2500);
    EXPECT_EQ(row.sampleDigit, -1);
    EXPECT_EQ(row.sampleSha256, sha256Hex(kRoundSample));
    EXPECT_EQ(row.minutes, 1);
    EXPECT_FALSE(row.keystrokeLog.empty()) << "the round's test keeps its keystrokes";
    EXPECT_EQ(model.sampleText(), "notice") << "at rest as after any test";
    EXPECT_EQ(model.text(TextElement::Edit1), "");
    EXPECT_FALSE(model.inputLocked);
}

TEST_F(RoundTestFixture, RefusedAsTheStartButtonRefuses)
{
    struct Case
    {
        const char* name;
        RoundTest round;
        AnsiString message;
    };
    const Case cases[] = {
        {"robustness: no name from the roster or the box", round(""), messages::nameRequired()},
        {"robustness: a name the results file reads as a section", round("[x]"),
         messages::nameNotStorable()},
        {"robustness: a round of no minutes", round("A01", 0), messages::lengthRequired()},
        {"robustness: a round longer than any test", round("A01", kLongestTestMinutes + 1),
         messages::lengthTooLong()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementModel fresh;
        TypingTest run(fresh, files, clock, &ticks, &history, &utc, &journal);
        fresh.loadSample({"before", {}});
        EXPECT_THROW(run.startRound(c.round), EAbort);
        EXPECT_EQ(fresh.messages, std::vector<AnsiString>{c.message});
        EXPECT_FALSE(run.running());
        EXPECT_EQ(fresh.sampleText(), "before") << "nothing changes";
        EXPECT_EQ(fresh.text(TextElement::Caption), A("Quarvel打字测试软件"));
    }
}

TEST_F(RoundTestFixture, AnExtensionGivesTheRunningTestMoreTime)
{
    test.startRound(round());
    tick(30);
    test.extendRunning(60);
    EXPECT_EQ(test.RemainingSeconds, 90);
    EXPECT_EQ(model.text(TextElement::UsedTime), "90");
    EXPECT_EQ(model.text(TextElement::MaskEdit1), "2") << "the record states the longer length";
    tick(89);
    EXPECT_TRUE(test.running());
    tick(1);
    EXPECT_FALSE(test.running());
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=0;0;0;2\r\n"));
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].minutes, 2);
}

TEST_F(RoundTestFixture, AnEarlyEndFinishesTheTestAsAtZero)
{
    test.startRound(round("A01", 5));
    model.type(A("比"));
    tick(10);
    test.endRunningNow();
    EXPECT_FALSE(test.running());
    EXPECT_EQ(test.RemainingSeconds, 0);
    EXPECT_EQ(model.text(TextElement::UsedTime), "0");
    EXPECT_EQ(model.messages, std::vector<AnsiString>{messages::roundEndedEarly()})
        << "the time did not run out: the round ended";
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=2;2;0;5\r\n")) << "Note.ini keeps the minutes set";
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].roundId, "round-1");
    EXPECT_EQ(history.rows[0].status, "ended");
    EXPECT_EQ(history.rows[0].minutes, 1) << "the minutes it ran, counted up";
    EXPECT_DOUBLE_EQ(history.rows[0].speed, 6.0) << "one character in ten seconds";
    EXPECT_EQ(model.sampleText(), "notice");
    EXPECT_TRUE(model.enabled(SwitchElement::Button1));

    test.endRunningNow(); // no test runs: nothing more is written
    EXPECT_EQ(history.rows.size(), 1u);
}

TEST_F(RoundTestFixture, AnEndAheadComesAtItsSecondAndNeverLengthensTheTest)
{
    test.startRound(round("A01", 5));
    tick(10);
    test.endRunningAt(ticks.now + 4500);
    tick(4);
    EXPECT_TRUE(test.running());
    tick(1);
    EXPECT_FALSE(test.running()) << "the tick of the end's second finishes it";
    EXPECT_EQ(history.rows.size(), 1u);

    test.startRound(round("B02", 1));
    test.endRunningAt(ticks.now + 600000);
    tick(60);
    EXPECT_FALSE(test.running()) << "an end after the test's own changes nothing";
}

TEST_F(RoundTestFixture, AnEarlyEndCountsEveryFigureButNoteIniOverTheTimeTyped)
{
    const struct
    {
        const char* name;
        int endAfterSeconds;
        bool endAhead;
        std::int32_t minutes;
        double speed;
    } cases[] = {
        {"ended now, 103 s into five minutes", 103, false, 2, 32 * 60.0 / 103},
        {"an end ahead, its second 61 s in", 61, true, 2, 32 * 60.0 / 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history.rows.clear();
        model.messages.clear();
        std::string sample;
        for (int i = 0; i < 40; ++i)
            sample += ansiFromUtf8("比");
        test.startRound({"round-1", sample, "A01", 5, 0});
        std::string typed;
        for (int i = 0; i < 32; ++i)
            typed += ansiFromUtf8("比");
        model.type(typed);
        if (c.endAhead) {
            test.endRunningAt(ticks.now + c.endAfterSeconds * 1000);
            tick(c.endAfterSeconds);
        } else {
            tick(c.endAfterSeconds);
            test.endRunningNow();
        }
        EXPECT_FALSE(test.running());
        ASSERT_EQ(history.rows.size(), 1u);
        EXPECT_EQ(history.rows[0].minutes, c.minutes);
        EXPECT_NEAR(history.rows[0].speed, c.speed, 0.01);
        EXPECT_EQ(history.rows[0].status, "ended");
        EXPECT_EQ(model.messages, std::vector<AnsiString>{messages::roundEndedEarly()});
        EXPECT_TRUE(results().ends_with("=64;64;0;5\r\n")) << results();
    }
}

/** The round's test as the journal kept it when the program was killed 20 s into it. */
RunningTest killedRoundTest(const std::string& sample)
{
    TempFolder folder;
    folder.write("zvNote.txt", "notice");
    ProgramFiles files{folder.folder()};
    FixedClock clock;
    FakeTicks ticks;
    FakeUtc utc;
    KeptHistory history;
    KeptJournal journal;
    ElementModel model;
    TypingTest test{model, files, clock, &ticks, &history, &utc, &journal};
    model.onTypedTextChange = [&] { test.RichEdit2Change(); };
    test.startRound({"round-1", sample, "A01", 3, 1500});
    model.type(A("比赛"));
    for (int i = 0; i < 20; ++i) {
        ticks.now += 1000;
        test.Timer1Timer();
    }
    return journal.saves.back();
}

TEST_F(RoundTestFixture, ARoundsTestTheProgramEndedInIsHeldForItsRoundNotOffered)
{
    journal.left = killedRoundTest(kRoundSample);
    test.offerUnfinished();
    EXPECT_TRUE(model.questions.empty()) << "its text is not in Text/: only its round goes on";
    ASSERT_NE(test.heldRoundTest(), nullptr);
    EXPECT_EQ(test.heldRoundTest()->roundId, "round-1");
    EXPECT_FALSE(test.running());

    EXPECT_FALSE(test.resumeRound(ansiFromUtf8("另一篇文章"), 3, 100)) << "not its text";
    EXPECT_FALSE(test.running());
    ASSERT_TRUE(test.resumeRound(kRoundSample, 4, 100)) << "the round, extended, has 100 s left";
    EXPECT_EQ(test.heldRoundTest(), nullptr);
    EXPECT_TRUE(test.running());
    EXPECT_EQ(test.RemainingSeconds, 100);
    EXPECT_EQ(model.sampleText(), kRoundSample);
    EXPECT_EQ(model.typedText(), A("比赛"));
    EXPECT_EQ(model.text(TextElement::Edit1), "A01");
    EXPECT_EQ(model.text(TextElement::MaskEdit1), "4");
    EXPECT_EQ(test.roundId(), "round-1");
    model.type(A("比赛的"));
    tick(100);
    EXPECT_FALSE(test.running());
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].status, "resumed");
    EXPECT_EQ(history.rows[0].roundId, "round-1");
    EXPECT_EQ(history.rows[0].startLatenessMs, 1500);
    EXPECT_EQ(history.rows[0].charsCorrect, 3);
    EXPECT_EQ(history.rows[0].id, journal.saves.front().id) << "the same test, gone on with";
    // The round's clock ran on while the program was down (20 s typed, 140 s of the round run
    // when it came back): the log says where the test stopped and where it went on.
    KeystrokeLogReader reader(history.rows[0].keystrokeLog);
    std::vector<std::int64_t> resumes;
    for (KeystrokeEdit edit; reader.next(edit);)
        if (edit.route == EditRoute::Resume)
            resumes.push_back(edit.atMs);
    EXPECT_EQ(resumes, (std::vector<std::int64_t>{20'000, 140'000}));
}

TEST_F(RoundTestFixture, AHeldRoundsTestIsKeptAsItStoodWhenItsRoundIsOverOrAnotherTestStarts)
{
    for (const bool byStart : {false, true}) {
        SCOPED_TRACE(byStart ? "another test starts" : "its round is over");
        history.rows.clear();
        journal.left = killedRoundTest(kRoundSample);
        test.offerUnfinished();
        ASSERT_NE(test.heldRoundTest(), nullptr);
        if (byStart) {
            folder.write("Text/Text3.txt", "sample3");
            model.setText(TextElement::Edit1, "B02");
            model.setText(TextElement::MaskEdit1, "1");
            model.setText(TextElement::MaskEdit3, "3");
            test.Button1Click();
            EXPECT_TRUE(test.running());
        } else {
            test.recordHeldRound();
        }
        EXPECT_EQ(test.heldRoundTest(), nullptr);
        ASSERT_EQ(history.rows.size(), 1u);
        EXPECT_EQ(history.rows[0].status, "interrupted");
        EXPECT_EQ(history.rows[0].roundId, "round-1");
        EXPECT_EQ(history.rows[0].charsCorrect, 2);
        EXPECT_TRUE(model.questions.empty());
        test.endRunningNow();
    }
}

TEST_F(RoundTestFixture, APrivateTestAfterARoundIsInNoRound)
{
    folder.write("Text/Text3.txt", "sample3");
    test.startRound(round());
    test.endRunningNow();
    model.setText(TextElement::Edit1, "B02");
    model.setText(TextElement::MaskEdit3, "3");
    test.Button1Click();
    EXPECT_EQ(test.roundId(), "");
    tick(60);
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[1].roundId, "");
    EXPECT_EQ(history.rows[1].startLatenessMs, 0);
    EXPECT_EQ(history.rows[1].sampleDigit, 3);
}

} // namespace
