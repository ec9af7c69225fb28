// A test the program ended in: recorded as it stood, taken up again, or discarded; never lost.
#include "typing_test.h"

#include "character_count.h"
#include "deferred_errors.h"
#include "errors.h"
#include "finished_test_fields.h"
#include "host_name.h"
#include "ini_text.h"
#include "integer_text.h"
#include "keystroke_log_reader.h"
#include "live_scoring.h"
#include "messages.h"
#include "running_test_fields.h"
#include "sha256.h"
#include "test_length.h"
#include "text_file.h"
#include "typist_name.h"

#include <algorithm>
#include <utility>

namespace quarvel::core {
namespace {

/** The minutes a broken-off test ran, counted up: a test stopped after 61 s ran 2 minutes. */
std::int32_t minutesRun(const RunningTest& test)
{
    const std::int64_t seconds = std::int64_t{test.minutes} * 60 - test.secondsLeft;
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, (seconds + 59) / 60));
}

/** The history row of a broken-off test, as it stood when it broke off. */
FinishedTest historyRow(const RunningTest& test, const char* status)
{
    const std::int64_t secondsRun = std::int64_t{test.minutes} * 60 - test.secondsLeft;
    FinishedTest row;
    // What both keep under the same column comes across as it is: the id, the counts, the
    // sample, the curve. The rest is the running test's in other terms.
    copySharedFields(runningTestFields(), finishedTestFields(), test, row);
    row.name = utf8FromAnsi(test.name);
    row.startedUtc = isoUtc(test.startedUtc);
    row.finishedUtc = isoUtc(test.startedUtc + secondsRun * 1000);
    row.minutes = minutesRun(test); // the minutes it ran, not those it was set to run
    row.speed = secondsRun > 0
                    ? static_cast<double>(test.charsCorrect) * 60 / static_cast<double>(secondsRun)
                    : 0;
    row.accuracy = test.charsTyped > 0 ? static_cast<double>(test.charsCorrect) /
                                             static_cast<double>(test.charsTyped)
                                       : 0;
    row.host = hostName();
    row.status = status;
    // Not a column the two tables share yet: the log comes across by hand.
    row.keystrokeLog = test.keystrokeLog;
    row.keys = keyFiguresOf(row.keystrokeLog, row.minutes);
    return row;
}

/**
 * Why the saved test cannot be what a running test of this program saved (the journal is a
 * file the typist's account may write); nothing when its fields fit together.
 */
const AnsiString* whyUnfit(const RunningTest& test, bool sampleKept)
{
    if (test.minutes <= 0 || test.minutes > kLongestTestMinutes)
        return &messages::savedLengthUnfit();
    if (test.secondsLeft < 0 || test.secondsLeft > std::int64_t{test.minutes} * 60)
        return &messages::savedTimeLeftUnfit();
    if (!keyReadsBack(test.name) || !nameShowsAsItself(test.name))
        return &messages::savedNameUnfit();
    if (!sampleKept)
        return &messages::savedSampleUnfit();
    return nullptr;
}

} // namespace

void TypingTest::offerUnfinished()
{
    // Records an earlier finish could not store go into the results file before any of this
    // start's: each name then holds its latest.
    if (!running())
        m_files.storeUnsavedRecords();
    if (!m_journal || running())
        return;
    const std::optional<RunningTest> unfinished = m_journal->unfinished();
    if (!unfinished)
        return;
    const RunningTest& test = *unfinished;
    if (!test.roundId.empty() && !whyUnfit(test, true)) {
        // Its round goes on with it when the round's start is told again, for the time the
        // round has left; until then it stays in the journal, held.
        m_heldRound = test;
        return;
    }
    MainElements& e = m_elements;
    const std::int64_t secondsRun = std::int64_t{test.minutes} * 60 - test.secondsLeft;
    const AnsiString offer = messages::unfinishedOffer(test.name, secondsRun, test.secondsLeft);
    // It can be taken up only on the very sample it ran on.
    const bool sampleKept = test.sampleDigit >= 0 && test.sampleDigit <= 9 &&
                            !test.sampleSha256.empty() &&
                            m_files.sampleDigest(test.sampleDigit) == test.sampleSha256;
    if (const AnsiString* unfit = whyUnfit(test, sampleKept)) {
        // Nothing of it can be trusted: it is kept in the history as discarded, nowhere else.
        const AnsiString unfitOffer = messages::unfitUnfinishedOffer(test.name, *unfit);
        while (e.askChoice(unfitOffer, {messages::discardChoice()}) != 0) {
        }
        discard(test);
        return;
    }
    for (;;) {
        const int chosen = e.askChoice(
            offer, {messages::recordChoice(), messages::resumeChoice(), messages::discardChoice()});
        if (chosen == 0) {
            recordInterrupted(test);
            return;
        }
        if (chosen == 2) {
            discard(test);
            return;
        }
        if (chosen == 1 && sampleKept) {
            resume(test);
            return;
        }
        if (chosen == 1)
            e.showMessage(messages::sampleChangedSinceTest());
        // Closed without a choice, or a resume refused: the offer stands until it is answered.
    }
}

void TypingTest::resume(const RunningTest& test)
{
    m_elements.loadSample(m_files.loadSample(test.sampleDigit));
    takeUp(test, test.minutes, test.secondsLeft);
}

void TypingTest::takeUp(const RunningTest& test, std::int32_t minutes, std::int32_t secondsLeft)
{
    MainElements& e = m_elements;
    e.setText(TextElement::Edit1, test.name);
    e.setText(TextElement::MaskEdit1, IntToStr(minutes));
    e.setText(TextElement::Caption, e.text(TextElement::Caption) + messages::captionJoin() +
                                        test.name + messages::testingMark());
    m_testId = test.id;
    m_resumed = true;
    m_refusedCommits = test.refusedCommits;
    m_sampleDigit = test.sampleDigit;
    m_sampleSha256 = test.sampleSha256;
    m_roundId = test.roundId;
    m_latenessMs = test.startLatenessMs;
    m_endedEarly = false;
    m_totalSeconds = minutes * 60;
    m_startedUtc = test.startedUtc;
    m_typedEvery10s = test.typedEvery10s;
    e.setTypingReadOnly(false);
    e.setTypedText(test.typed); // scored as typed: the counters are as they were
    e.setText(TextElement::UsedTime, IntToStr(secondsLeft));
    resumeLog(test, std::int64_t{minutes} * 60 - secondsLeft);
    beginRunning(secondsLeft);
}

bool TypingTest::resumeRound(const std::string& sampleBytes, std::int32_t minutes,
                             std::int32_t secondsLeft)
{
    if (!m_heldRound || running() || secondsLeft <= 0 || minutes <= 0 ||
        minutes > kLongestTestMinutes || secondsLeft > minutes * 60 ||
        sha256Hex(sampleBytes) != m_heldRound->sampleSha256)
        return false;
    const RunningTest test = *std::exchange(m_heldRound, std::nullopt);
    m_elements.loadSample(textFromFileBytes(sampleBytes));
    takeUp(test, minutes, secondsLeft);
    return true;
}

void TypingTest::recordHeldRound()
{
    if (!m_heldRound)
        return;
    const RunningTest test = *std::exchange(m_heldRound, std::nullopt);
    // The round's text is the server's: the figures are the journal's, which the board
    // checks against the log and the round's text as it checks every round's test.
    DeferredErrors errors;
    if (m_history)
        errors.run([&] { m_history->append(historyRow(test, "interrupted")); });
    m_journal->release();
    errors.rethrow();
}

void TypingTest::recordHeldRoundBeforeStart()
{
    try {
        recordHeldRound();
    } catch (const Exception& error) {
        // The new test starts all the same; the held one stays in the journal.
        m_elements.showError(error);
    }
}

void TypingTest::resumeLog(const RunningTest& test, std::int64_t secondsRunNow)
{
    // The saved log goes on where it ended, or, where there is none that reads, a new one
    // starts; either way the resume is a change of its own, from the text the log gives to
    // the text the journal kept, so that a journal edited by hand shows in the log.
    m_log.clear();
    AnsiString logged;
    if (!test.keystrokeLog.empty()) {
        try {
            m_log = KeystrokeLog::continuing(test.keystrokeLog);
            logged = replayKeystrokeLog(test.keystrokeLog);
        } catch (const KeystrokeLogError&) {
            m_log.clear();
        }
    }
    const std::int64_t secondsRun = std::int64_t{test.minutes} * 60 - test.secondsLeft;
    m_logOffsetMs = std::max(secondsRun * 1000, m_log.lastMs());
    m_keyTimes.restart();
    TypedChange change = changeBetween(logged, test.typed);
    change.route = EditRoute::Resume;
    m_log.record(m_logOffsetMs, change);
    // A round's test goes on by the round's clock, which ran on while the PC was down: a second
    // resume marks where it stands, so that the log tells how long the test stood still.
    if (secondsRunNow * 1000 > m_logOffsetMs) {
        TypedChange back;
        back.position = test.typed.size();
        back.route = EditRoute::Resume;
        m_logOffsetMs = secondsRunNow * 1000;
        m_log.record(m_logOffsetMs, back);
    }
}

void TypingTest::recordInterrupted(const RunningTest& saved)
{
    MainElements& e = m_elements;
    // Recorded as scored again from its typed text on its sample, as a resumed test is: the
    // saved counters are the journal's word only.
    RunningTest test = saved;
    const AnsiString sample = m_files.loadSample(saved.sampleDigit).text;
    const Score score = scoreTyping(sample, saved.typed);
    test.typedBytes = score.typed;
    test.correctBytes = score.correct;
    test.wrongBytes = score.wrong;
    test.score = score.points();
    const CharacterCount characters = countCharacters(sample, saved.typed);
    test.charsTyped = characters.typed;
    test.charsCorrect = characters.correct;
    const bool intoResults =
        e.askChoice(messages::alsoIntoResults(),
                    {messages::intoResultsChoice(), messages::notIntoResultsChoice()}) == 0;
    const AnsiString record = IntToStr(test.score) + ";" + IntToStr(test.correctBytes) + ";" +
                              IntToStr(test.wrongBytes) + ";" + IntToStr(minutesRun(test));
    DeferredErrors errors;
    if (intoResults)
        errors.run([&] { m_files.storeRecord(test.name, record); }, test.name + "=" + record);
    if (m_history)
        errors.run([&] { m_history->append(historyRow(test, "interrupted")); });
    m_journal->release();
    errors.rethrow();
}

void TypingTest::discard(const RunningTest& test)
{
    // Kept in the history as discarded, never silently deleted.
    if (m_history)
        m_history->append(historyRow(test, "discarded"));
    m_journal->release();
}

} // namespace quarvel::core
