// The running test's seconds, as the window's timer brings them.
#include "test_run.h"

namespace quarvel::pc {

TestRun::TestRun(core::MainElements& elements, const core::ProgramFiles& files,
                 const core::Clock& clock, core::TestHistory& history, core::TestJournal& journal,
                 const core::MonotonicClock* ticks, const core::UtcClock* utc)
    : m_test(elements, files, clock, ticks, &history, utc, &journal)
{
}

void TestRun::tick()
{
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
