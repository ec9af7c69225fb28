// The Win32 window's event loop as the PC's room uses it: timers on the thread's message loop,
// and work handed to that thread from another.
#include "win/win_event_loop.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quarvel::win {
namespace {

/** Runs the thread's messages until `done` holds, or fails after a generous wait. */
template <typename Done> void runUntil(Done done)
{
    const ULONGLONG giveUp = GetTickCount64() + 10'000;
    MSG message;
    while (!done()) {
        ASSERT_LT(GetTickCount64(), giveUp) << "the loop never got there";
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

TEST(WinEventLoop, aRepeatingTimerFiresUntilStopped)
{
    WinEventLoop loop;
    int fired = 0;
    std::unique_ptr<pc::Timer> timer = loop.timer([&] { ++fired; });
    timer->start(10);
    EXPECT_TRUE(timer->active());
    runUntil([&] { return fired >= 3; });
    timer->stop();
    EXPECT_FALSE(timer->active());
    const int stoppedAt = fired;
    // A one-shot timer of its own marks a moment well after the stop: none came between.
    bool later = false;
    std::unique_ptr<pc::Timer> marker = loop.timer([&] { later = true; });
    marker->startOnce(100);
    runUntil([&] { return later; });
    EXPECT_EQ(fired, stoppedAt);
    EXPECT_FALSE(marker->active());
}

TEST(WinEventLoop, aTimerMayStopOrDestroyItselfWhenItFires)
{
    WinEventLoop loop;
    int fired = 0;
    std::unique_ptr<pc::Timer> timer;
    timer = loop.timer([&] {
        ++fired;
        timer.reset();
    });
    timer->start(10);
    runUntil([&] { return !timer; });
    EXPECT_EQ(fired, 1);
}

TEST(WinEventLoop, workPostedFromAnotherThreadRunsOnTheLoopsThread)
{
    WinEventLoop loop;
    const DWORD windowThread = GetCurrentThreadId();
    std::atomic<int> ran{0};
    DWORD ranOn = 0;
    std::thread other([&] {
        for (int n = 0; n < 100; ++n)
            loop.post([&] {
                ranOn = GetCurrentThreadId();
                ++ran;
            });
    });
    other.join();
    runUntil([&] { return ran == 100; });
    EXPECT_EQ(ranOn, windowThread);
}

} // namespace
} // namespace quarvel::win
