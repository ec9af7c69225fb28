// A running test saved every second: found again after the program ended in it, and recorded
// as it stood, taken up again, or discarded, the history keeping each, marked.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/keystroke_log_reader.h"
#include "core/messages.h"
#include "core/typing_test.h"
#include "store/history_journal.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "store/running_test_lock.h"
#include "tests/support/element_model.h"
#include "tests/support/fake_clocks.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include <memory>

using namespace quarvel;
using core::SwitchElement;
using core::TextElement;

namespace {

/** One run of the program: its window's elements, its test, its store, on one folder. */
struct Program
{
    explicit Program(const quarvel::testing::TempFolder& folder)
        : files(folder.folder()), history(files.historyPath()), journal(files.historyPath()),
          test(model, files, clock, &ticks, &history, nullptr, &journal)
    {
        model.onTypedTextChange = [this] { test.RichEdit2Change(); };
    }
    core::ProgramFiles files;
    quarvel::testing::FixedClock clock;
    quarvel::testing::FakeTicks ticks;
    quarvel::testing::ElementModel model;
    store::HistoryStore history;
    store::HistoryJournal journal;
    core::TypingTest test;
};

class UnfinishedTest : public ::testing::Test
{
protected:
    UnfinishedTest()
    {
        for (int n = 0; n < 10; ++n)
            folder.write("Text/Text" + std::to_string(n) + ".txt",
                         core::ansiFromUtf8("打字abcdef") + std::to_string(n));
        folder.write("zvNote.txt", "notice");
    }

    /** A two-minute test of sample 4 that ends (the process gone) after 75 seconds. */
    void runAndBreakOff()
    {
        Program first(folder);
        first.model.setText(TextElement::Edit1, core::ansiFromUtf8("王五"));
        first.model.setText(TextElement::MaskEdit1, "2");
        first.model.setText(TextElement::MaskEdit3, "4");
        first.test.Button1Click();
        for (int second = 1; second <= 75; ++second) {
            if (second == 20)
                first.model.type(core::ansiFromUtf8("打字ab"));
            if (second == 70)
                first.model.type(core::ansiFromUtf8("打字abX"));
            first.ticks.now = second * 1000;
            first.test.Timer1Timer();
        }
        first.journal.flush(); // the last tick's save is on the disk; then the program is gone
    }

    std::unique_ptr<Program> restart(std::deque<int> answers)
    {
        auto next = std::make_unique<Program>(folder);
        next->model.answers = std::move(answers);
        next->test.offerUnfinished();
        return next;
    }

    /** Changes the saved test as the typist's own account may, with the sqlite3 library. */
    void runSql(const char* statement) const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(folder.path("History.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    std::vector<core::FinishedTest> history() const
    {
        return store::readHistory(folder.path("History.db"));
    }

    quarvel::testing::TempFolder folder;
};

TEST_F(UnfinishedTest, RecordedAsItStoodIntoTheHistoryAndOnRequestIntoNoteIni)
{
    runAndBreakOff();
    const auto next = restart({0, 0}); // record it; into Note.ini as well
    ASSERT_EQ(next->model.questions.size(), 2u);
    EXPECT_EQ(next->model.questions[0],
              core::messages::unfinishedOffer(core::ansiFromUtf8("王五"), 75, 45));
    // 75 seconds ran: two minutes, counted up. 打字ab right (6), X wrong: 7 typed.
    EXPECT_EQ(folder.read("Note.ini"), core::ansiFromUtf8("[成绩记录]\r\n王五=2;6;1;2\r\n"));
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "interrupted");
    EXPECT_EQ(rows[0].minutes, 2);
    EXPECT_EQ(rows[0].typedBytes, 7);
    EXPECT_EQ(rows[0].charsTyped, 5);
    EXPECT_EQ(rows[0].typedEvery10s, (std::vector<std::int64_t>{0, 6, 6, 6, 6, 6, 7}));
    EXPECT_FALSE(next->journal.unfinished()) << "recorded, it is offered no more";
    EXPECT_FALSE(next->test.running());
}

TEST_F(UnfinishedTest, RecordedIntoTheHistoryOnlyLeavesNoteIniAlone)
{
    runAndBreakOff();
    const auto next = restart({0, 1});
    EXPECT_EQ(folder.read("Note.ini"), "");
    EXPECT_EQ(history().at(0).status, "interrupted");
}

TEST_F(UnfinishedTest, ResumedWithTheTextCountersAndSecondsItHad)
{
    runAndBreakOff();
    const auto next = restart({1});
    EXPECT_TRUE(next->test.running());
    EXPECT_EQ(next->model.typedText(), core::ansiFromUtf8("打字abX"));
    EXPECT_EQ(next->model.text(TextElement::srzs), "7");
    EXPECT_EQ(next->model.text(TextElement::jczs), "6");
    EXPECT_EQ(next->model.text(TextElement::cwzs), "1");
    EXPECT_EQ(next->test.RemainingSeconds, 45);
    EXPECT_EQ(next->model.text(TextElement::Edit1), core::ansiFromUtf8("王五"));
    EXPECT_TRUE(next->model.inputLocked);
    // It runs out its 45 seconds and is marked as taken up again.
    for (int second = 1; second <= 45; ++second) {
        next->ticks.now = second * 1000;
        next->test.Timer1Timer();
    }
    EXPECT_FALSE(next->test.running());
    EXPECT_EQ(folder.read("Note.ini"), core::ansiFromUtf8("[成绩记录]\r\n王五=2;6;1;2\r\n"));
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "resumed");
    EXPECT_EQ(rows[0].typedEvery10s.size(), 12u) << "the curve goes on where it broke off";
    EXPECT_FALSE(next->journal.unfinished());
}

TEST_F(UnfinishedTest, TheSavedLogIsTakenUpAgainAndGoesOnToTheHistory)
{
    runAndBreakOff();
    const std::optional<core::RunningTest> saved = store::unfinishedTest(folder.path("History.db"));
    ASSERT_TRUE(saved);
    ASSERT_FALSE(saved->keystrokeLog.empty()) << "each save carries the log";
    EXPECT_EQ(core::replayKeystrokeLog(saved->keystrokeLog), core::ansiFromUtf8("打字abX"));

    const auto next = restart({1});
    ASSERT_TRUE(next->test.running());
    next->model.type(core::ansiFromUtf8("打字abXY"));
    for (int second = 1; second <= 45; ++second) {
        next->ticks.now = second * 1000;
        next->test.Timer1Timer();
    }
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    const std::string& log = rows[0].keystrokeLog;
    EXPECT_EQ(log.compare(0, saved->keystrokeLog.size(), saved->keystrokeLog), 0)
        << "the resumed log goes on from the saved one";
    EXPECT_GT(log.size(), saved->keystrokeLog.size());
    EXPECT_EQ(core::replayKeystrokeLog(log), core::ansiFromUtf8("打字abXY"));
}

TEST_F(UnfinishedTest, ASavedTestWhoseFieldsDoNotFitIsOfferedOnlyToBeDiscarded)
{
    // The journal is a file of the typist's own account: what it says is checked first.
    const struct
    {
        const char* name;
        const char* change;    ///< SQL on the saved test, or empty
        const char* newSample; ///< the sample file's new text, or null
        const core::AnsiString& reason;
    } cases[] = {
        {"time left beyond its minutes", "UPDATE running_tests SET seconds_left = 3000", nullptr,
         core::messages::savedTimeLeftUnfit()},
        {"no minutes", "UPDATE running_tests SET minutes = 0", nullptr,
         core::messages::savedLengthUnfit()},
        {"a name no record can hold", "UPDATE running_tests SET name = CAST('[x]' AS BLOB)",
         nullptr, core::messages::savedNameUnfit()},
        {"the sample changed since", "", "changed", core::messages::savedSampleUnfit()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("Text/Text4.txt", core::ansiFromUtf8("打字abcdef") + "4");
        std::filesystem::remove(folder.path("Note.ini"));
        std::filesystem::remove(folder.path("History.db"));
        runAndBreakOff();
        if (*c.change)
            runSql(c.change);
        if (c.newSample)
            folder.write("Text/Text4.txt", c.newSample);
        const auto next = restart({-1, 0}); // closed without a choice, then 作废
        ASSERT_EQ(next->model.questions.size(), 2u);
        EXPECT_NE(next->model.questions[0].find(c.reason), std::string::npos);
        EXPECT_EQ(next->model.choices.at(0),
                  std::vector<core::AnsiString>{core::messages::discardChoice()});
        EXPECT_FALSE(next->test.running());
        EXPECT_EQ(folder.read("Note.ini"), "");
        ASSERT_EQ(history().size(), 1u);
        EXPECT_EQ(history().at(0).status, "discarded");
    }
}

TEST_F(UnfinishedTest, RecordedFromItsTypedTextScoredAgainNotFromTheSavedCounters)
{
    runAndBreakOff();
    runSql("UPDATE running_tests SET score = 99999, correct_bytes = 99999, typed_bytes = 99999");
    const auto next = restart({0, 0});
    EXPECT_EQ(folder.read("Note.ini"), core::ansiFromUtf8("[成绩记录]\r\n王五=2;6;1;2\r\n"));
    EXPECT_EQ(history().at(0).score, 2);
    EXPECT_EQ(history().at(0).typedBytes, 7);
}

TEST_F(UnfinishedTest, DiscardedIsKeptMarkedNeverDeleted)
{
    runAndBreakOff();
    const auto next = restart({2});
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "discarded");
    EXPECT_EQ(folder.read("Note.ini"), "");
    EXPECT_FALSE(next->journal.unfinished());
}

TEST_F(UnfinishedTest, AFinishedTestIsNeverOffered)
{
    {
        Program first(folder);
        first.model.setText(TextElement::Edit1, "A01");
        first.model.setText(TextElement::MaskEdit1, "1");
        first.test.Button1Click();
        for (int second = 1; second <= 60; ++second) {
            first.ticks.now = second * 1000;
            first.test.Timer1Timer();
        }
    }
    const auto next = restart({});
    EXPECT_TRUE(next->model.questions.empty());
    EXPECT_EQ(history().at(0).status, "finished");
}

} // namespace

TEST_F(UnfinishedTest, ATestALiveCopyRunsIsNeverOfferedAndIsOnceItsOwnerIsGone)
{
    // A copy of the program running a test on the folder, another started beside it.
    auto running = std::make_unique<Program>(folder);
    running->model.setText(TextElement::Edit1, "A01");
    running->model.setText(TextElement::MaskEdit1, "1");
    running->test.Button1Click();
    running->ticks.now = 1000;
    running->test.Timer1Timer();
    running->journal.flush();

    const auto beside = restart({});
    EXPECT_TRUE(beside->model.questions.empty()) << "the live test is not offered";
    EXPECT_FALSE(beside->journal.unfinished());

    // Its owner gone, the test is offered to the next start, to one copy only.
    running.reset();
    const auto next = restart({1}); // resumed
    EXPECT_EQ(next->model.questions.size(), 1u);
    EXPECT_TRUE(next->test.running());
    const auto third = restart({});
    EXPECT_TRUE(third->model.questions.empty()) << "taken up by one copy, offered to no other";
}

TEST(RunningTestLock, AnIdMadeByHandNamesNoFileElsewhere)
{
    const std::string history = "/srv/pc/History.db";
    for (const std::string& id :
         std::vector<std::string>{"../../etc/passwd", "a/b", "", std::string(100, 'a'), "x y"}) {
        const std::string path = store::RunningTestLock::pathFor(history, id);
        EXPECT_EQ(path.rfind("/srv/pc/History.db.running-", 0), 0u) << id;
        EXPECT_EQ(path.find('/', std::string("/srv/pc/").size()), std::string::npos) << id;
    }
    EXPECT_EQ(store::RunningTestLock::pathFor(history, "0f8e-11"), history + ".running-0f8e-11");
}
