// The Qt window's event loop lent to the PC's room: QTimer for its timers, queued calls for
// the work other threads hand to the window's thread.
#pragma once

#include "pc/event_loop.h"

#include <QObject>
#include <QTimer>

namespace quarvel::ui {

/** A timer of the room's, a QTimer on the window's thread. */
class QtTimer : public pc::Timer
{
public:
    explicit QtTimer(std::function<void()> timeout);
    void start(std::int64_t periodMs) override;
    void startOnce(std::int64_t delayMs) override;
    void stop() override { m_timer.stop(); }
    bool active() const override { return m_timer.isActive(); }

    /** The QTimer itself, for a window test that looks at it. */
    QTimer& qtTimer() { return m_timer; }

private:
    QTimer m_timer;
};

/** Lives on the window's thread; what is posted to it after it has gone is dropped. */
class QtEventLoop : public QObject, public pc::EventLoop
{
    Q_OBJECT

public:
    std::unique_ptr<pc::Timer> timer(std::function<void()> timeout) override;
    void post(std::function<void()> task) override;
};

} // namespace quarvel::ui
