// The room's timers and posts on the thread's message loop, their errors told in the error box.
#include "win_event_loop.h"

#include "dialogs.h"

#include <algorithm>

namespace quarvel::win {
namespace {

const wchar_t kLoopClass[] = L"QuarvelEventLoop";
/** Posted tasks are waiting: one message may stand for several, all run at once. */
constexpr UINT kRunPosted = WM_APP + 1;

HINSTANCE instance()
{
    return GetModuleHandleW(nullptr);
}

void registerLoopClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance();
        windowClass.lpszClassName = kLoopClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

/** SetTimer counts in a UINT and rounds up what is shorter than its least. */
UINT timerMilliseconds(std::int64_t ms)
{
    return static_cast<UINT>(std::clamp<std::int64_t>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

} // namespace

WinEventLoop::WinEventLoop()
{
    registerLoopClass();
    // A message-only window: no screen, no broadcast reaches it, only its own timers and posts.
    m_window = CreateWindowExW(0, kLoopClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance(),
                               nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(&WinEventLoop::windowProc));
}

WinEventLoop::~WinEventLoop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_posted.clear();
    }
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

std::unique_ptr<pc::Timer> WinEventLoop::timer(std::function<void()> timeout)
{
    return std::make_unique<WinTimer>(*this, std::move(timeout));
}

void WinEventLoop::post(std::function<void()> task)
{
    const std::lock_guard lock(m_mutex);
    const bool first = m_posted.empty();
    m_posted.push_back(std::move(task));
    if (first)
        PostMessageW(m_window, kRunPosted, 0, 0);
}

LRESULT CALLBACK WinEventLoop::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* loop = reinterpret_cast<WinEventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop && message == WM_TIMER) {
        loop->fire(wParam);
        return 0;
    }
    if (loop && message == kRunPosted) {
        loop->runPosted();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void WinEventLoop::fire(UINT_PTR id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return; // stopped or gone, its last message still in the queue
    WinTimer& timer = *found->second;
    if (timer.m_once)
        timer.stop();
    // Called through a copy: the call may stop, start again or destroy its own timer.
    const std::function<void()> timeout = timer.m_timeout;
    reportingErrors(timeout);
}

void WinEventLoop::runPosted()
{
    std::deque<std::function<void()>> tasks;
    {
        const std::lock_guard lock(m_mutex);
        tasks.swap(m_posted);
    }
    for (const std::function<void()>& task : tasks)
        reportingErrors(task);
}

WinTimer::WinTimer(WinEventLoop& loop, std::function<void()> timeout)
    : m_loop(loop), m_id(loop.m_nextId++), m_timeout(std::move(timeout))
{
}

WinTimer::~WinTimer()
{
    stop();
}

void WinTimer::start(std::int64_t periodMs)
{
    arm(periodMs, false);
}

void WinTimer::startOnce(std::int64_t delayMs)
{
    arm(delayMs, true);
}

void WinTimer::arm(std::int64_t ms, bool once)
{
    m_once = once;
    m_active = true;
    m_loop.m_timers[m_id] = this;
    // The same id again starts the timer again from now.
    SetTimer(m_loop.m_window, m_id, timerMilliseconds(ms), nullptr);
}

void WinTimer::stop()
{
    if (!m_active)
        return;
    m_active = false;
    KillTimer(m_loop.m_window, m_id);
    m_loop.m_timers.erase(m_id);
}

} // namespace quarvel::win
