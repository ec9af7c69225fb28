// What the PC room's tests share: a program folder, the window's elements whose Timer1 runs on
// the test's loop as the window's own timer does, the test run on them and the seat's rounds.
#pragma once

#include "pc/hall/seat_round.h"
#include "pc/test_run.h"
#include "test_loop.h"
#include "tests/support/element_model.h"
#include "tests/support/fake_clocks.h"
#include "tests/support/kept_records.h"
#include "tests/support/temp_folder.h"

#include <memory>
#include <string>

namespace quarvel::testing {

/** The elements with Timer1 a timer of the loop: on while a test runs, each second a tick. */
class TimedElements : public ElementModel
{
public:
    explicit TimedElements(pc::EventLoop& loop) : m_timer1(loop.timer([this] { onTimer1(); })) {}
    void setEnabled(core::SwitchElement element, bool on) override
    {
        ElementModel::setEnabled(element, on);
        if (element != core::SwitchElement::Timer1)
            return;
        if (on)
            m_timer1->start(1000);
        else
            m_timer1->stop();
    }
    std::function<void()> onTimer1;

private:
    std::unique_ptr<pc::Timer> m_timer1;
};

struct PcFixture
{
    PcFixture()
    {
        for (int n = 0; n < 10; ++n)
            folder.write("Text/Text" + std::to_string(n) + ".txt", "sample" + std::to_string(n));
        folder.write("zvNote.txt", "notice");
        elements.onTimer1 = [this] { run.tick(); };
        elements.onTypedTextChange = [this] { run.test().RichEdit2Change(); };
    }

    TempFolder folder;
    core::ProgramFiles files{folder.folder()};
    FixedClock clock;
    FakeUtc utc;
    KeptHistory history;
    KeptJournal journal;
    TestLoop loop;
    TimedElements elements{loop};
    /** This PC's clock: the loop's, from kNow. */
    std::int64_t pcNow() const { return kNow + loop.now; }
    static constexpr std::int64_t kNow = 1'797'411'600'000; // 2026-12-16T09:00:00Z
    /** The rounds, which a test may have the run follow: they outlive it. */
    pc::SeatRound round{loop, [this] { return pcNow(); }};
    pc::TestRun run{elements, files, clock, history, journal, &loop, &utc};
};

} // namespace quarvel::testing
