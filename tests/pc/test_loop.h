// An event loop for the PC's room without a window: its clock moves only when the test moves
// it, its timers fire in the order of their times, and what other threads post waits until
// the test runs it.
#pragma once

#include "core/errors.h"
#include "core/monotonic_clock.h"
#include "pc/event_loop.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarvel::testing {

class TestLoop : public pc::EventLoop, public core::MonotonicClock
{
public:
    std::unique_ptr<pc::Timer> timer(std::function<void()> timeout) override
    {
        auto state = std::make_shared<TimerState>();
        state->timeout = std::move(timeout);
        m_timers.push_back(state);
        return std::make_unique<ManualTimer>(*this, state);
    }
    void post(std::function<void()> task) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(task));
        }
        m_arrived.notify_all();
    }
    std::int64_t milliseconds() const override { return now; }

    /** Moves the clock on by `ms`, each timer that falls due firing at its time. */
    void advance(std::int64_t ms)
    {
        const std::int64_t until = now + ms;
        for (;;) {
            std::shared_ptr<TimerState> next;
            for (const std::weak_ptr<TimerState>& held : m_timers)
                if (const auto timer = held.lock(); timer && timer->active && timer->due <= until &&
                                                    (!next || timer->due < next->due))
                    next = timer;
            if (!next)
                break;
            now = next->due;
            if (next->periodMs > 0)
                next->due += next->periodMs;
            else
                next->active = false;
            run(next->timeout);
        }
        now = until;
    }
    /** Runs what was posted so far, on the test's thread. */
    void runPosted()
    {
        std::deque<std::function<void()>> tasks;
        {
            const std::lock_guard lock(m_mutex);
            tasks.swap(m_posted);
        }
        for (const std::function<void()>& task : tasks)
            run(task);
    }
    /** Waits until another thread has posted something, then runs it all. */
    void runPostedOnceArrived()
    {
        {
            std::unique_lock lock(m_mutex);
            m_arrived.wait(lock, [this] { return !m_posted.empty(); });
        }
        runPosted();
    }

    std::int64_t now = 0;
    /** What the timers and the posted tasks threw, as the window would have shown it. */
    std::vector<std::string> errors;

private:
    struct TimerState
    {
        std::function<void()> timeout;
        bool active = false;
        std::int64_t due = 0;
        std::int64_t periodMs = 0; ///< 0 for a timer that fires once
    };

    class ManualTimer : public pc::Timer
    {
    public:
        ManualTimer(TestLoop& loop, std::shared_ptr<TimerState> state)
            : m_loop(loop), m_state(std::move(state))
        {
        }
        void start(std::int64_t periodMs) override { arm(periodMs, periodMs); }
        void startOnce(std::int64_t delayMs) override { arm(delayMs, 0); }
        void stop() override { m_state->active = false; }
        bool active() const override { return m_state->active; }

    private:
        void arm(std::int64_t delayMs, std::int64_t periodMs)
        {
            m_state->active = true;
            m_state->due = m_loop.now + std::max<std::int64_t>(0, delayMs);
            m_state->periodMs = std::max<std::int64_t>(0, periodMs);
        }
        TestLoop& m_loop;
        std::shared_ptr<TimerState> m_state;
    };

    void run(const std::function<void()>& task)
    {
        try {
            task();
        } catch (const core::EAbort&) {
        } catch (const std::exception& error) {
            errors.push_back(error.what());
        }
    }

    std::vector<std::weak_ptr<TimerState>> m_timers;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_posted;
};

} // namespace quarvel::testing
