// The running test's seconds, as the window's timer brings them.
#include "test_run.h"

#include "live_stream.h"
#include "test_follower.h"

namespace quarvel::pc {

TestRun::TestRun(core::MainElements& elements, const core::ProgramFiles& files,
                 const core::Clock& clock, core::TestHistory& history, core::TestJournal& journal,
                 const core::MonotonicClock* ticks, const core::UtcClock* utc)
    : m_elements(elements), m_files(files),
      m_test(elements, files, clock, ticks, &history, utc, &journal)
{
}

TestRun::~TestRun()
{
    if (m_rounds)
        m_rounds->detach();
}

void TestRun::follow(TestFollower& rounds)
{
    m_rounds = &rounds;
    rounds.attach(m_elements, m_test, m_files);
}

void TestRun::tick()
{
    if (m_rounds)
        m_rounds->beforeTestTick();
    if (m_live)
        m_live->beforeTick(m_test);
    // Whatever the tick throws, a round's test it ended sends no more.
    const struct AfterTick
    {
        TestFollower* rounds;
        ~AfterTick()
        {
            if (rounds)
                rounds->testTicked();
        }
    } afterTick{m_rounds};
    m_test.Timer1Timer();
}

void TestRun::saveNow()
{
    m_test.saveRunningNow();
}

void TestRun::stop()
{
    m_test.stopRunning();
}

} // namespace quarvel::pc
