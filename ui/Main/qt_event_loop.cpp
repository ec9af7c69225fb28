// The room's timers and posts on Qt's event loop, their errors told in the window's error box.
#include "qt_event_loop.h"

#include "frame/reporting_errors.h"

#include <algorithm>
#include <limits>

namespace quarvel::ui {
namespace {

/** QTimer counts in an int: a longer wait is cut to the longest it takes. */
int qtMilliseconds(std::int64_t ms)
{
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

} // namespace

QtTimer::QtTimer(std::function<void()> timeout)
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                     frame::reportingErrors(std::move(timeout)));
}

void QtTimer::start(std::int64_t periodMs)
{
    m_timer.setSingleShot(false);
    m_timer.start(qtMilliseconds(periodMs));
}

void QtTimer::startOnce(std::int64_t delayMs)
{
    m_timer.setSingleShot(true);
    m_timer.start(qtMilliseconds(delayMs));
}

std::unique_ptr<pc::Timer> QtEventLoop::timer(std::function<void()> timeout)
{
    return std::make_unique<QtTimer>(std::move(timeout));
}

void QtEventLoop::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { frame::reportingErrors(task)(); }, Qt::QueuedConnection);
}

} // namespace quarvel::ui
