// The test a PC runs, beneath the window that shows it: each second of it, which saves it in
// the journal, its finish, which hands it to the history, and its end with the program.
#pragma once

#include "core/typing_test.h"

namespace quarvel::pc {

class LiveStream;
class TestFollower;

/**
 * The window's typing test on the services a PC keeps beside it. The window lends its
 * elements and forwards its one-second timer (the Timer1 element, on while a test runs).
 */
class TestRun
{
public:
    /**
     * `history` keeps every finished test (the hall link's, which sends it on); `journal` the
     * running test, saved each second. Both outlive the run. `ticks` is the countdown's clock
     * and `utc` the history's (the system's when none is given).
     */
    TestRun(core::MainElements& elements, const core::ProgramFiles& files, const core::Clock& clock,
            core::TestHistory& history, core::TestJournal& journal,
            const core::MonotonicClock* ticks = nullptr, const core::UtcClock* utc = nullptr);
    /** The rounds let go of the test before it goes. */
    ~TestRun();
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    /** The hall's rounds (or another follower) drive this test from now on, until the run goes. */
    void follow(TestFollower& rounds);
    /** Every test of this run is streamed to the hall while it runs; none: not a hall's PC. */
    void streamTo(LiveStream* live) { m_live = live; }

    core::TypingTest& test() { return m_test; }
    const core::TypingTest& test() const { return m_test; }

    /**
     * A second of the running test: counted down and saved, finished and kept at zero; a
     * round's test sends its progress before its last second.
     */
    void tick();
    /**
     * The program ends with the test unfinished (a logout, a kill -TERM, a closed window): it
     * is saved as it stands and written before this returns, to be offered at the next start.
     */
    void saveNow();
    /** The window has closed: the test's clock stops, nothing of it finishes behind it. */
    void stop();

private:
    core::MainElements& m_elements;
    const core::ProgramFiles& m_files;
    core::TypingTest m_test;
    TestFollower* m_rounds = nullptr;
    LiveStream* m_live = nullptr;
};

} // namespace quarvel::pc
