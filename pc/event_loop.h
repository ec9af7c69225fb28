// What a window's event loop lends the work beneath it: timers that fire on the window's
// thread, and a way onto that thread from another. The Qt window lends QTimer and queued
// calls; the Win32 window SetTimer and posted messages; the tests a clock they move by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace quarvel::pc {

/** A timer of the window's loop; it never fires once it is gone. */
class Timer
{
public:
    virtual ~Timer() = default;
    /** Fires every `periodMs` from now until stopped; a timer already running starts again. */
    virtual void start(std::int64_t periodMs) = 0;
    /** Fires once, `delayMs` from now. */
    virtual void startOnce(std::int64_t delayMs) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

class EventLoop
{
public:
    virtual ~EventLoop() = default;
    /**
     * A timer that calls `timeout` on the window's thread. What `timeout` throws is told as the
     * window tells an error (an abort silently), and the loop goes on.
     */
    virtual std::unique_ptr<Timer> timer(std::function<void()> timeout) = 0;
    /**
     * From any thread: `task` runs on the window's thread soon, its errors told as a timer's;
     * dropped when the loop goes first.
     */
    virtual void post(std::function<void()> task) = 0;
};

} // namespace quarvel::pc
