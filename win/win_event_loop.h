// The Win32 window's event loop lent to the PC's room: SetTimer for its timers and posted
// messages for the work other threads hand to the window's thread, on a message-only window.
#pragma once

#include "pc/event_loop.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace quarvel::win {

class WinTimer;

/**
 * Made and used on the window's thread, whose message loop runs its timers and posts; what is
 * posted to it and not yet run when it goes is dropped. Its timers go before it.
 */
class WinEventLoop : public pc::EventLoop
{
public:
    WinEventLoop();
    ~WinEventLoop() override;
    WinEventLoop(const WinEventLoop&) = delete;
    WinEventLoop& operator=(const WinEventLoop&) = delete;

    std::unique_ptr<pc::Timer> timer(std::function<void()> timeout) override;
    void post(std::function<void()> task) override;

private:
    friend class WinTimer;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void fire(UINT_PTR id);
    void runPosted();

    HWND m_window = nullptr;
    UINT_PTR m_nextId = 1;
    std::map<UINT_PTR, WinTimer*> m_timers;
    std::mutex m_mutex; ///< guards the posted tasks, which any thread adds to
    std::deque<std::function<void()>> m_posted;
};

/** A timer of the room's: SetTimer on the loop's window. */
class WinTimer : public pc::Timer
{
public:
    WinTimer(WinEventLoop& loop, std::function<void()> timeout);
    ~WinTimer() override;
    WinTimer(const WinTimer&) = delete;
    WinTimer& operator=(const WinTimer&) = delete;

    void start(std::int64_t periodMs) override;
    void startOnce(std::int64_t delayMs) override;
    void stop() override;
    bool active() const override { return m_active; }

private:
    friend class WinEventLoop;
    void arm(std::int64_t ms, bool once);

    WinEventLoop& m_loop;
    UINT_PTR m_id;
    std::function<void()> m_timeout;
    bool m_active = false;
    bool m_once = false;
};

} // namespace quarvel::win
