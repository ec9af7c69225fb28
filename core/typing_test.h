// The timed test and its live scoring: the start, the tick and the scoring pass of the main window.
#pragma once

#include "clock_text.h"
#include "finished_test.h"
#include "key_times.h"
#include "keystroke_log.h"
#include "live_scoring.h"
#include "main_elements.h"
#include "monotonic_clock.h"
#include "program_files.h"
#include "round_test.h"
#include "running_test.h"
#include "utc_time.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quarvel::core {

class DeferredErrors;

/**
 * The typing test of the main window, over its working elements. Besides the three integers
 * of the main window's unit it keeps only the start of the running test and the scoring
 * pass's block counts; everything else is read from the elements.
 */
class TypingTest
{
public:
    /**
     * `ticks` is the clock the countdown follows (the steady clock when none is given);
     * `history`, where given, keeps every finished test after the results file; `utc` stamps
     * its rows (the system clock when none is given); `journal`, where given, keeps the
     * running test every second.
     */
    TypingTest(MainElements& elements, const ProgramFiles& files, const Clock& clock,
               const MonotonicClock* ticks = nullptr, TestHistory* history = nullptr,
               const UtcClock* utc = nullptr, TestJournal* journal = nullptr);

    /** Starts a test for the name in Edit1 (the start button and the menu entry). */
    void Button1Click();
    /**
     * One second of the running test: counts down, guards the clipboard, finishes at zero. A
     * tick takes off one second, or every second that has passed since the start when it comes
     * late, so that a busy window never stretches the test beyond its minutes.
     */
    void Timer1Timer();
    /** Compares the typed text with the sample and shows the counters (every change of RichEdit2).
     */
    void RichEdit2Change();

    /**
     * Starts the test of a contest round as 开始 starts one, every guard of a running test
     * holding, but on the round's sample, length and typist: Text/ and the sample digit are
     * not read. The name is put in Edit1 and the minutes in MaskEdit1, where the finish reads
     * them; a name 开始 would refuse is refused the same way.
     */
    void startRound(const RoundTest& round);
    /** The running test gets `seconds` more: its round was extended. */
    void extendRunning(std::int32_t seconds);
    /**
     * The running test ends at `ticksMs` of its clock: when that has come, it finishes now, as
     * at zero (results file, history and the window's rest); otherwise its last tick comes then.
     */
    void endRunningAt(std::int64_t ticksMs);
    /** The running test finishes now, as at zero: its round was ended early. */
    void endRunningNow() { endRunningAt(m_ticks.milliseconds()); }
    /** The round of the running (or last) test; empty when it ran outside one. */
    const std::string& roundId() const { return m_roundId; }

    /** The running (or last) test's UUID, its history row's id. */
    const std::string& testId() const { return m_testId; }
    /** The running (or last) test's whole length in seconds, extensions included. */
    std::int32_t totalSeconds() const { return m_totalSeconds; }
    /**
     * A round's test the program ended in, found at start: it is not offered, since only its
     * round can go on with it (its text is the server's, not a file of Text/). Held until the
     * round takes it up or it is recorded; none when nothing is held.
     */
    const RunningTest* heldRoundTest() const { return m_heldRound ? &*m_heldRound : nullptr; }
    /**
     * Goes on with the held round's test on the round's text, typed text and log as the
     * journal kept them, for `secondsLeft` of a round now `minutes` long. False, and nothing
     * changed, when the text is not the one the test ran on.
     */
    bool resumeRound(const std::string& sampleBytes, std::int32_t minutes,
                     std::int32_t secondsLeft);
    /** The held round's test is over without this PC (its round ended): kept as it stood. */
    void recordHeldRound();

    /** True while a test runs. */
    bool running() const { return m_elements.enabled(SwitchElement::Timer1); }
    /**
     * Saves the running test now and waits until it is written: the program is about to end
     * with the test unfinished (a closed window, a logout).
     */
    void saveRunningNow();
    /**
     * Stops the running test's clock without finishing it: the program ends, and the test
     * stays in the journal as it was last saved, to be offered at the next start.
     */
    void stopRunning();
    /**
     * An input-method commit too long to be typing was kept out of the typing box, at byte
     * `position` of its text: the test counts it, its history row says how many, and its
     * keystroke log shows where it came and how it began.
     */
    void refuseCommit(std::size_t position, const AnsiString& commit);
    /**
     * A change of the typing box that no keyboard paid for was kept out of it (a contest hall
     * refuses them): the test counts it, and its keystroke log shows where it came, what it
     * would have added and what paid for it.
     */
    void refuseUnpaid(const TypedChange& change);
    /** How many unpaid changes the running (or last) test refused. */
    std::int64_t refusedUnpaid() const { return m_refusedUnpaid; }
    /** Every change of the typing box in the running (or last) test. */
    const KeystrokeLog& keystrokeLog() const { return m_log; }
    /** How many commits the running (or last) test refused. */
    std::int64_t refusedCommits() const { return m_refusedCommits; }
    /**
     * At start: records the results file could not take at earlier finishes are stored in it
     * (those it still cannot take stay kept); then a test the journal holds unfinished is
     * offered to be recorded as it stood, resumed, or discarded; whichever, the history keeps
     * it, marked.
     */
    void offerUnfinished();

    /** Seconds left in the running test. */
    std::int32_t RemainingSeconds = 0;
    /** Bytes of the typed text equal to the sample's byte at the same place, from the last pass. */
    std::int32_t CorrectCount = 0;
    /** Bytes that differ, from the last pass. */
    std::int32_t ErrorCount = 0;

private:
    AnsiString sampleChoice() const;
    /** Refuses, as 开始 does, a name the results file could not keep as itself. */
    void checkName(const AnsiString& name);
    /** Refuses a length out of range before anything changes. */
    void checkMinutes(std::int32_t minutes);
    /** What a new test's start does once its sample is in the box. */
    void startFresh(std::int32_t minutes);
    /** The finish at zero: the record, the history, and the window at rest. */
    void finish(DeferredErrors& errors);
    /** The history row of the test finishing now, under the name it ran with. */
    FinishedTest finishedTest(const AnsiString& name) const;
    /** The running test as the journal keeps it. */
    RunningTest runningTest() const;
    /** What every start shares, a first one or one taken up again. */
    void beginRunning(std::int32_t secondsLeft);
    void resume(const RunningTest& test);
    /** A resume once the sample is in the box: `minutes` long, `secondsLeft` to go. */
    void takeUp(const RunningTest& test, std::int32_t minutes, std::int32_t secondsLeft);
    /** A held round's test left behind by a new start is kept in the history first. */
    void recordHeldRoundBeforeStart();
    /**
     * The keystroke log of a test taken up again, its resume recorded; `secondsRunNow` is the
     * test's time run as it goes on, past the journal's for a round's.
     */
    void resumeLog(const RunningTest& test, std::int64_t secondsRunNow);
    void recordInterrupted(const RunningTest& test);
    void discard(const RunningTest& test);
    /** Milliseconds since the running test's start, a resumed test's time before included. */
    std::int64_t logTime() const { return m_logOffsetMs + m_ticks.milliseconds() - m_startedAt; }

    MainElements& m_elements;
    const ProgramFiles& m_files;
    const Clock& m_clock;
    SteadyClock m_steadyClock;
    const MonotonicClock& m_ticks;
    std::int64_t m_startedAt = 0;    ///< when the running test started, in m_ticks' milliseconds
    std::int32_t m_testSeconds = 0;  ///< the seconds it had left at m_startedAt
    std::int32_t m_totalSeconds = 0; ///< its whole length
    LiveScore m_score;

    TestHistory* m_history;
    SystemUtcClock m_systemUtc;
    const UtcClock& m_utc;
    std::int64_t m_startedUtc = 0; ///< when the running test started, for its history row
    int m_sampleDigit = -1;        ///< the sample it loaded; -1 when the box kept its text
    std::string m_sampleSha256;    ///< that sample file's digest
    std::vector<std::int64_t> m_typedEvery10s; ///< bytes typed at each ten seconds so far
    TestJournal* m_journal;
    std::string m_testId;   ///< the running test's UUID
    bool m_resumed = false; ///< it was broken off and taken up again
    std::int64_t m_refusedCommits = 0;
    std::int64_t m_refusedUnpaid = 0;
    KeystrokeLog m_log;             ///< every change of the typing box since the start
    std::int64_t m_logOffsetMs = 0; ///< the log's time at m_startedAt: 0, or where a resume took up
    KeyTimes m_keyTimes;            ///< the keys' moments in the log, by the server's stamps
    std::string m_roundId;          ///< the contest round of the running test; empty outside one
    std::int64_t m_latenessMs = 0;  ///< how long after the round's start it began
    std::optional<RunningTest> m_heldRound; ///< a round's test the program ended in
    bool m_endedEarly = false; ///< its round ended the running (or last) test before its time
};

} // namespace quarvel::core
