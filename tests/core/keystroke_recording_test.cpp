// The typing test keeps its keystroke log: replayed, it gives the box's text and, scored, the
// numbers the test showed, at every save and at the finish, and across a resume.
#include "core/ansi_text.h"
#include "core/integer_text.h"
#include "core/keystroke_log.h"
#include "core/keystroke_log_reader.h"
#include "core/live_scoring.h"
#include "core/typing_test.h"
#include "tests/support/element_model.h"
#include "tests/support/fake_clocks.h"
#include "tests/support/kept_records.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <vector>

using namespace quarvel::core;
using quarvel::testing::ElementModel;
using quarvel::testing::FakeTicks;
using quarvel::testing::FixedClock;
using quarvel::testing::KeptHistory;
using quarvel::testing::KeptJournal;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

/** The sample the tests type: Chinese and ASCII, with line ends. */
const AnsiString kSample =
    A("打字是一门手艺，和写字一样。\r\nTyping 2026 靠的是练习。\r\n") + A("日复一日，字字分明。");

/** One run of the program on a folder: its elements, its clocks, its test. */
struct Program
{
    explicit Program(const TempFolder& folder) : files(folder.folder())
    {
        model.onTypedTextChange = [this] { test.RichEdit2Change(); };
    }
    ProgramFiles files;
    FixedClock clock;
    FakeTicks ticks;
    ElementModel model;
    KeptHistory history;
    KeptJournal journal;
    TypingTest test{model, files, clock, &ticks, &history, nullptr, &journal};
};

class KeystrokeRecording : public ::testing::Test
{
protected:
    KeystrokeRecording()
    {
        for (int n = 0; n < 10; ++n)
            folder.write("Text/Text" + std::to_string(n) + ".txt", kSample);
        folder.write("zvNote.txt", "notice");
    }

    void start(Program& program, const char* minutes)
    {
        program.model.setText(TextElement::Edit1, "A01");
        program.model.setText(TextElement::MaskEdit1, minutes);
        program.model.setText(TextElement::MaskEdit3, "2");
        program.test.Button1Click();
    }

    /** The log replays to the text, and the text scores as the numbers kept beside it. */
    static void expectVerifies(const std::string& log, const AnsiString& typed, std::int64_t bytes,
                               std::int64_t correct, std::int64_t wrong, std::int64_t points)
    {
        const AnsiString replayed = replayKeystrokeLog(log);
        ASSERT_EQ(replayed, typed);
        const Score score = scoreTyping(kSample, replayed);
        EXPECT_EQ(score.typed, bytes);
        EXPECT_EQ(score.correct, correct);
        EXPECT_EQ(score.wrong, wrong);
        EXPECT_EQ(score.points(), points);
    }

    static std::vector<KeystrokeEdit> editsOf(const std::string& log)
    {
        KeystrokeLogReader reader(log);
        std::vector<KeystrokeEdit> edits;
        KeystrokeEdit edit;
        while (reader.next(edit))
            edits.push_back(edit);
        return edits;
    }

    TempFolder folder;
};

/** What a typist does in a second: keys, commits, corrections, undo, a refused commit. */
class Typist
{
public:
    explicit Typist(unsigned seed) : m_random(seed) {}

    void act(Program& program)
    {
        ElementModel& model = program.model;
        AnsiString text = model.typed;
        // Mostly the sample's next character, sometimes a wrong one.
        const auto next = [&] {
            const std::size_t at = text.size();
            if (at < kSample.size() && pick(6) != 0)
                return kSample.substr(at, ansiCharLength(kSample, at));
            static const AnsiString wrong[] = {"x", A("字"), "\r\n", A("阿")};
            return wrong[pick(std::size(wrong))];
        };
        switch (pick(9)) {
        case 0:
        case 1:
        case 2:
            model.type(text + next());
            break;
        case 3: { // a phrase committed at once
            for (std::size_t n = 1 + pick(6); n > 0; --n)
                text += next();
            model.type(text, EditRoute::InputMethodCommit);
            break;
        }
        case 4: // Backspace, or a deletion in the middle
            if (!text.empty()) {
                const std::size_t at = pick(text.size());
                text.erase(pick(2) ? text.size() - 1 : at, 1);
                model.type(text);
            }
            break;
        case 5: { // a selection typed over
            const std::size_t at = pick(text.size() + 1);
            text.replace(at, pick(text.size() - at + 1), next());
            model.type(text);
            break;
        }
        case 6: // undo
            if (!m_earlier.empty())
                model.type(m_earlier[pick(m_earlier.size())]);
            break;
        case 7:
            program.test.refuseCommit(pick(text.size() + 1), std::string(300, 'p'));
            break;
        default:
            break;
        }
        if (pick(3) == 0)
            m_earlier.push_back(model.typed);
    }

    std::int64_t pause() { return 20 + static_cast<std::int64_t>(pick(400)); }

private:
    std::size_t pick(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
    }
    std::mt19937 m_random;
    std::vector<AnsiString> m_earlier;
};

TEST_F(KeystrokeRecording, RandomTypingReplaysToTheTextAndTheLiveNumbers)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Program program(folder);
        start(program, "1");
        Typist typist(seed);
        AnsiString typedAtFinish;
        std::int64_t shown[4] = {};
        std::int64_t nextTick = 1000;
        std::int64_t finishedAt = 0; ///< when the last tick came, later than 60 s by its delay
        while (program.test.running()) {
            program.ticks.now += typist.pause();
            typist.act(program);
            if (program.ticks.now >= nextTick) {
                if (program.test.RemainingSeconds == 1) {
                    typedAtFinish = program.model.typed;
                    const TextElement counters[] = {TextElement::srzs, TextElement::jczs,
                                                    TextElement::cwzs, TextElement::szdf};
                    for (int i = 0; i < 4; ++i)
                        shown[i] = StrToInt(program.model.text(counters[i]));
                }
                finishedAt = program.ticks.now;
                program.test.Timer1Timer();
                nextTick += 1000;
            }
        }
        // Every save of the running test verifies as it stood.
        ASSERT_GT(program.journal.saves.size(), 50u);
        for (const RunningTest& save : program.journal.saves)
            expectVerifies(save.keystrokeLog, save.typed, save.typedBytes, save.correctBytes,
                           save.wrongBytes, save.score);
        // And so does the finished test, with the numbers its record holds.
        ASSERT_EQ(program.history.rows.size(), 1u);
        const FinishedTest& finished = program.history.rows[0];
        expectVerifies(finished.keystrokeLog, typedAtFinish, finished.typedBytes,
                       finished.correctBytes, finished.wrongBytes, finished.score);
        EXPECT_EQ(finished.typedBytes, shown[0]);
        EXPECT_EQ(finished.score, shown[3]);

        // The times lie within the test, in order, and the routes are those typed.
        const std::vector<KeystrokeEdit> edits = editsOf(finished.keystrokeLog);
        ASSERT_FALSE(edits.empty());
        EXPECT_GE(edits.front().atMs, 0);
        EXPECT_LE(edits.back().atMs, finishedAt);
        std::int64_t refused = 0, commits = 0;
        for (const KeystrokeEdit& edit : edits) {
            refused += edit.route == EditRoute::RefusedCommit;
            commits += edit.route == EditRoute::InputMethodCommit;
            EXPECT_NE(edit.route, EditRoute::Resume);
        }
        EXPECT_EQ(refused, finished.refusedCommits);
        EXPECT_GT(commits, 0);
    }
}

TEST_F(KeystrokeRecording, TheLogStartsAtTheStartAndKeepsToTheTestsTime)
{
    Program program(folder);
    program.model.type("typed before the test"); // the Fresh state's typing is no test's
    program.ticks.now = 50'000;
    start(program, "1");
    program.ticks.now += 250;
    program.model.type(A("打"));
    program.ticks.now += 400;
    program.model.type(A("打字是"), EditRoute::InputMethodCommit);
    for (int second = 1; second <= 60; ++second) {
        program.ticks.now = 50'000 + second * 1000;
        program.test.Timer1Timer();
    }
    program.model.type("after the finish");
    const FinishedTest& finished = program.history.rows.at(0);
    const std::vector<KeystrokeEdit> edits = editsOf(finished.keystrokeLog);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].atMs, 250);
    EXPECT_EQ(edits[0].position, 0u);
    EXPECT_EQ(edits[0].added, A("打"));
    EXPECT_EQ(edits[0].route, EditRoute::Key);
    EXPECT_EQ(edits[1].atMs, 650);
    EXPECT_EQ(edits[1].position, 2u);
    EXPECT_EQ(edits[1].added, A("字是"));
    EXPECT_EQ(edits[1].route, EditRoute::InputMethodCommit);
    // The first save, at the start, holds an empty log; the next start begins a new one.
    EXPECT_EQ(replayKeystrokeLog(program.journal.saves.front().keystrokeLog), "");
    start(program, "1");
    EXPECT_EQ(replayKeystrokeLog(program.journal.saves.back().keystrokeLog), "");
}

TEST_F(KeystrokeRecording, KeysHandedOverAtOnceKeepTheMomentsTheServerGaveThem)
{
    // A busy machine hands the window four keys pressed 100 ms apart at once: their intervals
    // are the server's, not the handling's; a commit has no key and keeps its handling's time.
    Program program(folder);
    program.ticks.now = 50'000;
    start(program, "1");
    struct Change
    {
        std::int64_t handledMs;
        std::optional<std::uint32_t> keyTime;
        std::int64_t loggedMs;
    };
    const Change changes[] = {
        {250, 1'000'000, 250},    // handled as pressed
        {700, 1'000'100, 350},    // the four held back
        {700, 1'000'200, 450},    //
        {700, 1'000'300, 550},    //
        {700, 1'000'400, 650},    //
        {800, std::nullopt, 800}, // an input method's commit
        {900, 1'000'560, 810},    // pressed 10 ms after the commit's handling, as the server saw it
        {1'000, 40, 1'000},       // the server's clock went round
        {1'100, 140, 1'100},      // and goes on from there
        {5'000, 1'000'700, 5'000}, // the server's clock leapt on: the handling's
    };
    AnsiString typed;
    for (const Change& change : changes) {
        program.ticks.now = 50'000 + change.handledMs;
        program.model.keyTime = change.keyTime;
        typed += "a";
        program.model.type(typed, change.keyTime ? EditRoute::Key : EditRoute::InputMethodCommit);
    }
    for (int second = 6; second < 66; ++second) { // the countdown's sixty ticks
        program.ticks.now = 50'000 + second * 1000;
        program.test.Timer1Timer();
    }
    const std::vector<KeystrokeEdit> edits = editsOf(program.history.rows.at(0).keystrokeLog);
    ASSERT_EQ(edits.size(), std::size(changes));
    for (std::size_t i = 0; i < edits.size(); ++i)
        EXPECT_EQ(edits[i].atMs, changes[i].loggedMs) << "change " << i;
}

TEST_F(KeystrokeRecording, AResumeGoesOnWithTheSavedLogAndShowsAnEditedJournal)
{
    struct Case
    {
        const char* name;
        bool keepLog;      ///< the journal kept the log (an older one did not)
        AnsiString edited; ///< the typed text as the journal holds it, when edited by hand
        std::string log;   ///< the log as the journal holds it, when it is not the saved one
    };
    const Case cases[] = {
        {"nominal: the saved log goes on", true, {}, {}},
        {"nominal: no saved log, the restored text is the resume's", false, {}, {}},
        {"robustness: a journal edited by hand", true, A("打字是一门手艺，和写字一样。"), {}},
        {"robustness: a saved log that is no log", false, {}, std::string("QKLG\x01\x00\x10", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningTest saved;
        {
            Program first(folder);
            start(first, "2");
            for (int second = 1; second <= 30; ++second) {
                first.ticks.now = second * 1000 - 500;
                first.model.type(kSample.substr(0, static_cast<std::size_t>(second) * 2));
                first.ticks.now = second * 1000;
                first.test.Timer1Timer();
            }
            saved = first.journal.saves.back();
        }
        const AnsiString typedBefore = saved.typed;
        if (!c.keepLog)
            saved.keystrokeLog = c.log;
        if (!c.edited.empty())
            saved.typed = c.edited;

        Program second(folder);
        second.journal.left = saved;
        second.model.answers = {1}; // resume
        second.ticks.now = 777'000; // another process, another clock
        second.test.offerUnfinished();
        ASSERT_TRUE(second.test.running());
        second.ticks.now += 300;
        second.model.type(second.model.typed + "z");
        for (int s = 1; s <= 90; ++s) {
            second.ticks.now = 777'000 + s * 1000;
            second.test.Timer1Timer();
        }
        const FinishedTest& finished = second.history.rows.at(0);
        EXPECT_EQ(finished.status, "resumed");
        expectVerifies(finished.keystrokeLog, saved.typed + "z", finished.typedBytes,
                       finished.correctBytes, finished.wrongBytes, finished.score);

        const std::vector<KeystrokeEdit> edits = editsOf(finished.keystrokeLog);
        std::size_t resumeAt = 0;
        while (resumeAt < edits.size() && edits[resumeAt].route != EditRoute::Resume)
            ++resumeAt;
        ASSERT_LT(resumeAt, edits.size());
        const KeystrokeEdit& resume = edits[resumeAt];
        EXPECT_EQ(resumeAt, c.keepLog ? 30u : 0u) << "after every change saved";
        EXPECT_GE(resume.atMs, 30'000) << "the resumed test's time goes on from where it broke off";
        EXPECT_EQ(edits.back().atMs, resume.atMs + 300);
        if (!c.keepLog) {
            EXPECT_EQ(resume.added, saved.typed);
        } else if (c.edited.empty()) {
            EXPECT_EQ(resume.removed, 0u);
            EXPECT_TRUE(resume.added.empty()) << "the log gave the journal's text already";
        } else {
            EXPECT_EQ(AnsiString(replayKeystrokeLog(finished.keystrokeLog, resumeAt)), typedBefore)
                << "before the resume, the text as typed";
            EXPECT_TRUE(resume.removed != 0 || !resume.added.empty())
                << "the hand's edit is a change of the resume";
        }
    }
}

} // namespace
