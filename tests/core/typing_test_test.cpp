// The timed test from start to finish, and its failure paths, on the element model.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/results_file.h"
#include "core/typing_test.h"
#include "core/typist_name.h"
#include "tests/support/element_model.h"
#include "tests/support/fake_clocks.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarvel::core;
using quarvel::testing::ElementModel;
using quarvel::testing::FixedClock;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

class TimedTest : public ::testing::Test
{
protected:
    TimedTest()
    {
        for (int n = 0; n < 10; ++n)
            folder.write("Text/Text" + std::to_string(n) + ".txt", "sample" + std::to_string(n));
        folder.write("zvNote.txt", "notice");
        model.onTypedTextChange = [this] { test.RichEdit2Change(); };
    }

    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            test.Timer1Timer();
    }
    std::string results() const { return folder.read("Note.ini"); }
    void expectRested()
    {
        EXPECT_FALSE(model.enabled(SwitchElement::Timer1));
        EXPECT_TRUE(model.enabled(SwitchElement::Button1));
        EXPECT_TRUE(model.enabled(SwitchElement::N2));
        EXPECT_TRUE(model.enabled(SwitchElement::UpDown1));
        EXPECT_TRUE(model.enabled(SwitchElement::UpDown2));
        EXPECT_TRUE(model.typingReadOnly());
        EXPECT_EQ(model.typedText(), "");
        EXPECT_EQ(model.text(TextElement::szdf), "0");
    }

    TempFolder folder;
    ProgramFiles files{folder.folder()};
    FixedClock clock;
    ElementModel model;
    TypingTest test{model, files, clock};
};

TEST_F(TimedTest, WholeTestFromStartToFinish)
{
    model.setText(TextElement::Edit1, "A01");
    model.setText(TextElement::MaskEdit1, "1");
    model.setText(TextElement::MaskEdit3, "3");
    test.Button1Click();

    EXPECT_EQ(model.text(TextElement::Caption), A("Quarvel打字测试软件--A01--正在测试..."));
    EXPECT_EQ(model.sampleText(), "sample3");
    EXPECT_EQ(model.focus, FocusElement::RichEdit2);
    EXPECT_TRUE(model.enabled(SwitchElement::Timer1));
    EXPECT_FALSE(model.enabled(SwitchElement::Button1));
    EXPECT_FALSE(model.enabled(SwitchElement::N2));
    EXPECT_FALSE(model.enabled(SwitchElement::UpDown1));
    EXPECT_FALSE(model.enabled(SwitchElement::UpDown2));
    EXPECT_FALSE(model.typingReadOnly());
    EXPECT_EQ(test.RemainingSeconds, 60);
    EXPECT_EQ(model.text(TextElement::UsedTime), "600") << "the start leaves the time labels alone";

    model.type("samplX3");
    tick(1);
    EXPECT_EQ(model.text(TextElement::UsedTime), "59");
    tick(58);
    EXPECT_TRUE(model.messages.empty());
    AnsiString shownAtFinish;
    model.onMessage = [&](const AnsiString&) { shownAtFinish = results(); };
    tick(1);

    EXPECT_EQ(model.messages, std::vector<AnsiString>{messages::testFinished()});
    EXPECT_NE(shownAtFinish.find("A01="), std::string::npos) << "stored before the message";
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=2;6;1;1\r\n"));
    EXPECT_EQ(model.text(TextElement::Caption), A("Zorvan打字比赛软件"));
    EXPECT_EQ(model.text(TextElement::Edit1), "");
    EXPECT_EQ(model.focus, FocusElement::Edit1);
    EXPECT_EQ(model.sampleText(), "notice");
    EXPECT_EQ(model.text(TextElement::UsedTime), "0");
    expectRested();

    // The next start appends its marking to the rested caption.
    model.setText(TextElement::Edit1, "B02");
    test.Button1Click();
    EXPECT_EQ(model.text(TextElement::Caption), A("Zorvan打字比赛软件--B02--正在测试..."));
}

TEST_F(TimedTest, NameAndMinutesAreLockedWhileTheTestRuns)
{
    model.setText(TextElement::Edit1, "A01");
    model.setText(TextElement::MaskEdit1, "1");
    EXPECT_FALSE(model.inputLocked);
    test.Button1Click();
    EXPECT_TRUE(model.inputLocked) << "the record states the name and minutes the test ran with";
    tick(60);
    EXPECT_FALSE(model.inputLocked);
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=0;0;0;1\r\n"));
}

class FakeTicks : public MonotonicClock
{
public:
    std::int64_t milliseconds() const override { return now; }
    std::int64_t now = 1000000;
};

TEST_F(TimedTest, TheCountdownFollowsTheClockNotTheTicks)
{
    FakeTicks ticks;
    TypingTest run(model, files, clock, &ticks);
    model.setText(TextElement::Edit1, "A01");
    model.setText(TextElement::MaskEdit1, "1");
    run.Button1Click();

    ticks.now += 990; // a tick a little early still counts its second
    run.Timer1Timer();
    EXPECT_EQ(run.RemainingSeconds, 59);
    ticks.now += 4400; // the window was busy: the late tick takes off every second that passed
    run.Timer1Timer();
    EXPECT_EQ(run.RemainingSeconds, 55);
    EXPECT_EQ(model.text(TextElement::UsedTime), "55");
    ticks.now += 1000;
    run.Timer1Timer();
    EXPECT_EQ(run.RemainingSeconds, 54);

    ticks.now += 120000; // stalled past the end: the test ends at once, stored as one minute
    run.Timer1Timer();
    EXPECT_EQ(run.RemainingSeconds, 0);
    EXPECT_EQ(model.text(TextElement::UsedTime), "0");
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=0;0;0;1\r\n"));
    expectRested();
}

TEST_F(TimedTest, TheStartEmptiesAClipboardFilledBeforeIt)
{
    model.clipboardText = true;
    model.setText(TextElement::Edit1, "A01");
    test.Button1Click();
    EXPECT_FALSE(model.clipboardText);
}

TEST_F(TimedTest, SameNameTwiceKeepsTheLatestRecord)
{
    for (const char* typed : {"s", "sam"}) {
        model.setText(TextElement::Edit1, "A01");
        model.setText(TextElement::MaskEdit1, "1");
        test.Button1Click();
        model.type(typed);
        tick(60);
    }
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=3;3;0;1\r\n"));
}

TEST_F(TimedTest, SampleChoice)
{
    struct Case
    {
        const char* name;
        bool random;
        const char* number;
        ClockReading clock;
        const char* shown;
    };
    const Case cases[] = {
        {"nominal: number 3", false, "3", {}, "sample3"},
        {"nominal: number 0", false, "0", {}, "sample0"},
        {"nominal: two digits load nothing", false, "03", {}, "notice"},
        {"nominal: ten loads nothing", false, "10", {}, "notice"},
        {"nominal: blank before the digit loads nothing", false, " 3", {}, "notice"},
        {"nominal: empty loads nothing", false, "", {}, "notice"},
        {"nominal: random takes the eighth byte", true, "0", {"13:45:27", 27}, "sample7"},
        {"nominal: random with a 12-hour clock", true, "0", {"11:45:23 PM", 23}, "sample3"},
        {"mended: random with a one-digit hour takes the seconds",
         true,
         "0",
         {"1:45:24 PM", 24},
         "sample4"},
        {"mended: random with seven bytes takes the seconds", true, "0", {"9:05:04", 4}, "sample4"},
        {"mended: random with a non-digit there takes the seconds",
         true,
         "0",
         {A("13时45时27"), 27},
         "sample7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ElementModel fresh;
        TypingTest run(fresh, files, clock);
        fresh.sample.text = "notice";
        fresh.checkBox1 = c.random;
        fresh.setText(TextElement::MaskEdit3, c.number);
        fresh.setText(TextElement::Edit1, "x");
        clock.reading = c.clock;
        run.Button1Click();
        EXPECT_EQ(fresh.sampleText(), c.shown);
    }
}

TEST_F(TimedTest, StartRefusals)
{
    struct Case
    {
        const char* name;
        AnsiString typist;
        const char* minutes;
        AnsiString message;
        FocusElement focus;
    };
    const Case cases[] = {
        {"nominal: empty name", "", "10", messages::nameRequired(), FocusElement::Edit1},
        {"mended: zero minutes", "A01", "0", messages::lengthRequired(), FocusElement::MaskEdit1},
        {"mended: negative minutes", "A01", "-3", messages::lengthRequired(),
         FocusElement::MaskEdit1},
        {"mended: more minutes than the seconds can count", "A01", "35791395",
         messages::lengthTooLong(), FocusElement::MaskEdit1},
        {"mended: a name read as a section", A("[其他]"), "10", messages::nameNotStorable(),
         FocusElement::Edit1},
        {"mended: a name read as another key", "a=b", "10", messages::nameNotStorable(),
         FocusElement::Edit1},
        {"mended: a name read as a comment", ";x", "10", messages::nameNotStorable(),
         FocusElement::Edit1},
        {"mended: a name of blanks only", "   ", "10", messages::nameNotStorable(),
         FocusElement::Edit1},
        {"mended: a name longer than a contest server keeps", AnsiString(kLongestName + 1, 'x'),
         "10", messages::nameNotShown(), FocusElement::Edit1},
        {"mended: a name that reads backwards as another", A("\u202E三张"), "10",
         messages::nameNotShown(), FocusElement::Edit1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ElementModel fresh;
        TypingTest run(fresh, files, clock);
        fresh.setText(TextElement::Edit1, c.typist);
        fresh.setText(TextElement::MaskEdit1, c.minutes);
        fresh.focus = FocusElement::RichEdit2;
        EXPECT_THROW(run.Button1Click(), EAbort);
        EXPECT_EQ(fresh.messages, std::vector<AnsiString>{c.message});
        EXPECT_EQ(fresh.focus, c.focus);
        EXPECT_EQ(fresh.text(TextElement::Caption), A("Quarvel打字测试软件"));
        EXPECT_FALSE(fresh.enabled(SwitchElement::Timer1));
        EXPECT_TRUE(fresh.enabled(SwitchElement::Button1));
        EXPECT_EQ(fresh.samplesLoaded, 0);
    }
}

TEST_F(TimedTest, MinutesThatAreNoIntegerChangeNothing)
{
    for (const char* minutes : {"", "ten", "2147483648"}) {
        SCOPED_TRACE(minutes);
        ElementModel fresh;
        TypingTest run(fresh, files, clock);
        fresh.setText(TextElement::Edit1, "A01");
        fresh.setText(TextElement::MaskEdit1, minutes);
        EXPECT_THROW(run.Button1Click(), EConvertError);
        EXPECT_FALSE(fresh.enabled(SwitchElement::Timer1));
        EXPECT_TRUE(fresh.enabled(SwitchElement::Button1));
        EXPECT_EQ(fresh.text(TextElement::Caption), A("Quarvel打字测试软件"));
    }
}

TEST_F(TimedTest, MissingSampleLeavesTheCaptionMarkedAndTheTestUnstarted)
{
    std::filesystem::remove_all(folder.path("Text"));
    model.setText(TextElement::Edit1, "A01");
    model.setText(TextElement::MaskEdit3, "4");
    try {
        test.Button1Click();
        FAIL() << "no error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.message(), "Cannot open file \"" + folder.path("Text/Text4.txt") +
                                       "\". No such file or directory");
    }
    EXPECT_FALSE(model.enabled(SwitchElement::Timer1));
    EXPECT_TRUE(model.enabled(SwitchElement::Button1));
    EXPECT_THROW(test.Button1Click(), EFOpenError);
    EXPECT_EQ(model.text(TextElement::Caption),
              A("Quarvel打字测试软件--A01--正在测试...--A01--正在测试..."));

    model.setText(TextElement::MaskEdit3, "x"); // a choice that needs no file
    test.Button1Click();
    EXPECT_TRUE(model.enabled(SwitchElement::Timer1));
}

TEST_F(TimedTest, ClipboardGuard)
{
    model.setText(TextElement::Edit1, "A01");
    test.Button1Click();
    model.clipboardText = true;
    tick(1);
    EXPECT_FALSE(model.clipboardText);

    model.clipboardOther = true; // a picture is left alone
    tick(1);
    EXPECT_TRUE(model.clipboardOther);
}

TEST_F(TimedTest, LockedClipboardIsReportedButTheTestStillFinishes)
{
    model.setText(TextElement::Edit1, "A01");
    model.setText(TextElement::MaskEdit1, "1");
    test.Button1Click();
    model.clipboardLocked = true;
    for (int second = 0; second < 59; ++second)
        EXPECT_THROW(test.Timer1Timer(), EClipboardError);
    // The last tick's is told before the finish box, with the finish's own failures.
    EXPECT_NO_THROW(test.Timer1Timer());
    EXPECT_EQ(model.messages,
              (std::vector<AnsiString>{"error: Cannot open clipboard", messages::testFinished()}));
    EXPECT_EQ(test.RemainingSeconds, 0);
    expectRested();
    EXPECT_NE(results().find("A01=0;0;0;1"), std::string::npos);
}

TEST_F(TimedTest, UnwritableResultsFileLosesNoRecordAndStillFinishes)
{
    folder.write("Note.ini", "");
    std::filesystem::permissions(folder.path("Note.ini"), std::filesystem::perms::owner_read);
    model.setText(TextElement::Edit1, "A01");
    model.setText(TextElement::MaskEdit1, "1");
    test.Button1Click();
    tick(59);
    // Told before the finish box, not once it is closed: a typist who walks away from the box
    // has seen it.
    EXPECT_NO_THROW(test.Timer1Timer());
    EXPECT_EQ(model.messages,
              (std::vector<AnsiString>{"error: Unable to write to " + folder.path("Note.ini"),
                                       messages::testFinished()}));
    EXPECT_EQ(model.errorDetails, std::vector<AnsiString>{"A01=0;0;0;1"})
        << "the record as it would have been stored";
    expectRested();
}

TEST_F(TimedTest, ARecordTheResultsFileRefusedIsStoredAtTheNextStart)
{
    // The file as the program writes it, for the same two finishes with nothing in the way.
    TempFolder unhindered;
    writeProfileString(unhindered.path("Note.ini"), messages::resultsSection(), "B02", "3;3;0;1");
    writeProfileString(unhindered.path("Note.ini"), messages::resultsSection(), "A01", "7;7;0;1");
    writeProfileString(unhindered.path("Note.ini"), messages::resultsSection(), "C03", "0;0;0;1");

    writeProfileString(folder.path("Note.ini"), messages::resultsSection(), "B02", "3;3;0;1");
    std::filesystem::permissions(folder.path("Note.ini"), std::filesystem::perms::owner_read);
    for (const char* name : {"A01", "C03"}) {
        model.setText(TextElement::Edit1, name);
        model.setText(TextElement::MaskEdit1, "1");
        test.Button1Click();
        if (std::string(name) == "A01")
            model.type("sample0");
        tick(60);
    }
    EXPECT_EQ(model.errorDetails, (std::vector<AnsiString>{"A01=7;7;0;1", "C03=0;0;0;1"}));

    // A start while the file still refuses them keeps them; the next one stores them.
    ElementModel again;
    TypingTest start{again, files, clock};
    start.offerUnfinished();
    EXPECT_EQ(results(), A("[成绩记录]\r\nB02=3;3;0;1\r\n"));
    EXPECT_EQ(folder.read("NoteUnsaved.ini"), A("[成绩记录]\r\nA01=7;7;0;1\r\nC03=0;0;0;1\r\n"));
    std::filesystem::permissions(folder.path("Note.ini"), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
    ElementModel later;
    TypingTest next{later, files, clock};
    next.offerUnfinished();
    EXPECT_EQ(results(), unhindered.read("Note.ini")) << "byte for byte as the program writes it";
    EXPECT_EQ(folder.read("NoteUnsaved.ini"), "") << "nothing is left waiting";
    EXPECT_TRUE(later.messages.empty());

    // Stored once: a further start writes nothing again over a later record.
    writeProfileString(folder.path("Note.ini"), messages::resultsSection(), "A01", "9;9;0;1");
    ElementModel third;
    TypingTest last{third, files, clock};
    last.offerUnfinished();
    EXPECT_NE(results().find("A01=9;9;0;1"), std::string::npos);
}

TEST_F(TimedTest, MissingNoticeAtTheFinishIsReportedAndTheFinishGoesOn)
{
    model.setText(TextElement::Edit1, "A01");
    model.setText(TextElement::MaskEdit1, "1");
    test.Button1Click();
    std::filesystem::remove(folder.path("zvNote.txt"));
    model.type("sample0");
    tick(59);
    EXPECT_THROW(test.Timer1Timer(), EFOpenError);
    EXPECT_EQ(results(), A("[成绩记录]\r\nA01=7;7;0;1\r\n"));
    EXPECT_EQ(model.sampleText(), "sample0");
    expectRested();
}

} // namespace
