// The start and the tick of a timed test.
#include "typing_test.h"

#include "character_count.h"
#include "deferred_errors.h"
#include "errors.h"
#include "host_name.h"
#include "ini_text.h"
#include "integer_text.h"
#include "messages.h"
#include "random_uuid.h"
#include "test_length.h"
#include "typist_name.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace quarvel::core {
namespace {

/** A tick this much early still counts the second it was meant for. */
constexpr std::int64_t kTickTolerance = 100;

} // namespace

TypingTest::TypingTest(MainElements& elements, const ProgramFiles& files, const Clock& clock,
                       const MonotonicClock* ticks, TestHistory* history, const UtcClock* utc,
                       TestJournal* journal)
    : m_elements(elements), m_files(files), m_clock(clock), m_ticks(ticks ? *ticks : m_steadyClock),
      m_history(history), m_utc(utc ? *utc : m_systemUtc), m_journal(journal)
{
}

void TypingTest::Button1Click()
{
    MainElements& e = m_elements;
    const AnsiString name = e.text(TextElement::Edit1);
    checkName(name);
    // The length is checked before anything changes, so that a bad one leaves no half-started test.
    const std::int32_t minutes = StrToInt(e.text(TextElement::MaskEdit1));
    checkMinutes(minutes);
    recordHeldRoundBeforeStart();

    e.setText(TextElement::Caption, e.text(TextElement::Caption) + messages::captionJoin() + name +
                                        messages::testingMark());

    const AnsiString choice = sampleChoice();
    m_sampleDigit = -1;
    m_sampleSha256.clear();
    if (choice.size() == 1 && choice[0] >= '0' && choice[0] <= '9') {
        e.loadSample(m_files.loadSample(choice[0] - '0'));
        m_sampleDigit = choice[0] - '0';
        m_sampleSha256 = m_files.sampleDigest(m_sampleDigit);
    }
    m_roundId.clear();
    m_latenessMs = 0;
    startFresh(minutes);
}

void TypingTest::checkName(const AnsiString& name)
{
    MainElements& e = m_elements;
    if (name.empty()) {
        e.showMessage(messages::nameRequired());
        e.setFocus(FocusElement::Edit1);
        Abort();
    }
    // A name the results file would read back as another (a section, a comment, another key,
    // no key at all) is refused before anything changes, as an empty one is.
    if (!keyReadsBack(name) || !nameShowsAsItself(name)) {
        e.showMessage(keyReadsBack(name) ? messages::nameNotShown() : messages::nameNotStorable());
        e.setFocus(FocusElement::Edit1);
        Abort();
    }
}

void TypingTest::checkMinutes(std::int32_t minutes)
{
    MainElements& e = m_elements;
    if (minutes <= 0 || minutes > kLongestTestMinutes) {
        e.showMessage(minutes <= 0 ? messages::lengthRequired() : messages::lengthTooLong());
        e.setFocus(FocusElement::MaskEdit1);
        Abort();
    }
}

void TypingTest::startFresh(std::int32_t minutes)
{
    MainElements& e = m_elements;
    e.clearTypedText();
    m_log.clear();
    m_logOffsetMs = 0;
    m_keyTimes.restart();
    m_testId = randomUuid();
    m_resumed = false;
    m_refusedCommits = 0;
    m_refusedUnpaid = 0;
    m_endedEarly = false;
    m_totalSeconds = minutes * 60;
    m_startedUtc = m_utc.unixMilliseconds();
    m_typedEvery10s.clear();
    beginRunning(m_totalSeconds);
}

void TypingTest::beginRunning(std::int32_t secondsLeft)
{
    MainElements& e = m_elements;
    e.setFocus(FocusElement::RichEdit2);
    e.setEnabled(SwitchElement::UpDown1, false);
    e.setEnabled(SwitchElement::UpDown2, false);
    e.setEnabled(SwitchElement::Timer1, true);
    e.setTypingReadOnly(false);
    // The record states the name and the length the test ran with.
    e.setInputLocked(true);
    RemainingSeconds = secondsLeft;
    m_testSeconds = secondsLeft;
    m_startedAt = m_ticks.milliseconds();
    e.setEnabled(SwitchElement::Button1, false);
    e.setEnabled(SwitchElement::N2, false);
    // A crash in the very first second still leaves the test to be found.
    if (m_journal)
        m_journal->save(runningTest());
    // Whatever was copied before the start is gone before the first keystroke.
    if (e.clipboardHasText())
        e.clearClipboard();
}

AnsiString TypingTest::sampleChoice() const
{
    if (!m_elements.randomSample())
        return m_elements.text(TextElement::MaskEdit3);
    const ClockReading clock = m_clock.now();
    // The eighth byte is the last digit of the seconds in the common formats; where a locale
    // puts something else there, the seconds themselves still draw a sample.
    if (clock.text.size() >= 8 && clock.text[7] >= '0' && clock.text[7] <= '9')
        return clock.text.substr(7, 1);
    return AnsiString(1, static_cast<char>('0' + (clock.seconds % 10 + 10) % 10));
}

void TypingTest::Timer1Timer()
{
    MainElements& e = m_elements;
    const std::int64_t passed = (m_ticks.milliseconds() - m_startedAt + kTickTolerance) / 1000;
    RemainingSeconds = static_cast<std::int32_t>(std::max<std::int64_t>(
        0, std::min<std::int64_t>(RemainingSeconds - 1, m_testSeconds - passed)));
    e.setText(TextElement::UsedTime, IntToStr(RemainingSeconds));
    // The bytes typed at every ten seconds of the test, for the history's chart.
    const std::int64_t elapsed = m_totalSeconds - RemainingSeconds;
    while (static_cast<std::int64_t>(m_typedEvery10s.size()) < elapsed / 10)
        m_typedEvery10s.push_back(static_cast<std::int64_t>(e.typedText().size()));

    DeferredErrors errors;
    errors.run([&] {
        if (e.clipboardHasText())
            e.clearClipboard();
    });
    if (RemainingSeconds > 0 && m_journal)
        m_journal->save(runningTest());
    if (RemainingSeconds == 0)
        finish(errors);
    errors.rethrow();
}

void TypingTest::finish(DeferredErrors& errors)
{
    MainElements& e = m_elements;
    // The typing box closes before the record is taken: an input method's open text is
    // dropped, and nothing typed after this moment can differ from the record.
    e.setTypingReadOnly(true);
    // The last saves are written before the history row that closes the test.
    if (m_journal)
        errors.run([&] { m_journal->flush(); });
    const AnsiString name = e.text(TextElement::Edit1);
    const AnsiString record = e.text(TextElement::szdf) + ";" + e.text(TextElement::jczs) + ";" +
                              e.text(TextElement::cwzs) + ";" + e.text(TextElement::MaskEdit1);
    // A record that cannot be stored is shown in full, so that it can be taken down by hand.
    errors.run([&] { m_files.storeRecord(name, record); }, name + "=" + record);
    // The history comes after the results file and never stands in the finish's way.
    if (m_history)
        errors.run([&] { m_history->append(finishedTest(name)); });
    if (m_journal)
        m_journal->release();

    e.setEnabled(SwitchElement::Timer1, false);
    e.setEnabled(SwitchElement::UpDown1, true);
    e.setEnabled(SwitchElement::UpDown2, true);
    e.setInputLocked(false);
    // A record that could not be stored is told before the finish box, not once it is closed:
    // a typist who walks away from the box must still have seen it.
    errors.reportNow([&](const Exception& error) { e.showError(error); });
    // A round ended early stopped the test before its time, and the box says so.
    e.showMessage(m_endedEarly ? messages::roundEndedEarly() : messages::testFinished());
    e.setText(TextElement::Caption, messages::restedCaption());
    e.setText(TextElement::Edit1, {});
    e.setFocus(FocusElement::Edit1);
    errors.run([&] { e.loadSample(m_files.loadNotice()); });
    e.clearTypedText();
    e.setEnabled(SwitchElement::Button1, true);
    e.setEnabled(SwitchElement::N2, true);
}

FinishedTest TypingTest::finishedTest(const AnsiString& name) const
{
    const MainElements& e = m_elements;
    FinishedTest test;
    test.id = m_testId;
    test.name = utf8FromAnsi(name);
    test.startedUtc = isoUtc(m_startedUtc);
    test.finishedUtc = isoUtc(m_utc.unixMilliseconds());
    // Note.ini keeps the minutes set; a test its round ended early counts the minutes it ran,
    // counted up as a broken-off test's are, and its speed over the time it ran.
    test.minutes = StrToInt(e.text(TextElement::MaskEdit1));
    const std::int64_t ranMs =
        std::clamp<std::int64_t>(logTime(), 1, std::int64_t{m_totalSeconds} * 1000);
    if (m_endedEarly)
        test.minutes =
            static_cast<std::int32_t>(std::max<std::int64_t>(1, (ranMs + 59'999) / 60'000));
    test.sampleDigit = m_sampleDigit;
    test.sampleSha256 = m_sampleSha256;
    test.typedBytes = StrToInt(e.text(TextElement::srzs));
    test.correctBytes = StrToInt(e.text(TextElement::jczs));
    test.wrongBytes = StrToInt(e.text(TextElement::cwzs));
    test.score = StrToInt(e.text(TextElement::szdf));
    const CharacterCount characters = countCharacters(e.sampleText(), e.typedText());
    test.charsTyped = characters.typed;
    test.charsCorrect = characters.correct;
    test.speed = test.minutes > 0 ? static_cast<double>(characters.correct) / test.minutes : 0;
    if (m_endedEarly)
        test.speed = static_cast<double>(characters.correct) * 60'000 / static_cast<double>(ranMs);
    test.accuracy = characters.typed > 0 ? static_cast<double>(characters.correct) /
                                               static_cast<double>(characters.typed)
                                         : 0;
    test.host = hostName();
    test.typedEvery10s = m_typedEvery10s;
    test.status = m_endedEarly ? "ended" : m_resumed ? "resumed" : "finished";
    test.refusedCommits = m_refusedCommits;
    test.keystrokeLog = m_log.bytes();
    test.roundId = m_roundId;
    test.startLatenessMs = m_latenessMs;
    test.keys = keyFiguresOf(test.keystrokeLog, test.minutes);
    return test;
}

RunningTest TypingTest::runningTest() const
{
    const MainElements& e = m_elements;
    RunningTest test;
    test.id = m_testId;
    test.name = e.text(TextElement::Edit1);
    test.minutes = m_totalSeconds / 60;
    test.sampleDigit = m_sampleDigit;
    test.sampleSha256 = m_sampleSha256;
    test.secondsLeft = RemainingSeconds;
    test.typed = e.typedText();
    test.typedBytes = StrToInt(e.text(TextElement::srzs));
    test.correctBytes = StrToInt(e.text(TextElement::jczs));
    test.wrongBytes = StrToInt(e.text(TextElement::cwzs));
    test.score = StrToInt(e.text(TextElement::szdf));
    const CharacterCount characters = countCharacters(e.sampleText(), test.typed);
    test.charsTyped = characters.typed;
    test.charsCorrect = characters.correct;
    test.startedUtc = m_startedUtc;
    test.typedEvery10s = m_typedEvery10s;
    test.resumed = m_resumed;
    test.refusedCommits = m_refusedCommits;
    test.keystrokeLog = m_log.bytes();
    test.roundId = m_roundId;
    test.startLatenessMs = m_latenessMs;
    return test;
}

void TypingTest::saveRunningNow()
{
    if (!m_journal || !running())
        return;
    m_journal->save(runningTest());
    m_journal->flush();
}

void TypingTest::stopRunning()
{
    m_elements.setEnabled(SwitchElement::Timer1, false);
}

} // namespace quarvel::core
