// The typing window's part in a contest round: the seat's round (pc/hall/seat_round.h) on the
// window's event loop. The round itself is the PC's room's; the window forwards to it.
#pragma once

#include "pc/hall/seat_round.h"
#include "qt_event_loop.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace quarvel::ui {

using RoundPosts = pc::RoundPosts;

/** The seat's round with QTimer for its timers; everything else is the seat round's own. */
class RoundLink : public QObject
{
    Q_OBJECT

public:
    /** `systemMs` is this PC's clock in milliseconds since 1970 (the system's when none). */
    explicit RoundLink(std::function<std::int64_t()> systemMs = {});
    ~RoundLink() override;

    pc::SeatRound& seat() { return m_seat; }

    /** Where starts and progress go from now on; it is held until the link goes. */
    void setPosts(std::unique_ptr<RoundPosts> posts) { m_seat.setPosts(std::move(posts)); }
    /** This PC's clock, for a test that sets its own. */
    void setSystemClock(std::function<std::int64_t()> systemMs)
    {
        m_seat.setSystemClock(std::move(systemMs));
    }

    /** From any thread (the watcher's): handed to the window's thread. */
    void reportNews(const hall::RoundNews& news) { m_seat.reportNews(news); }
    void reportStart(const hall::RoundStart& start) { m_seat.reportStart(start); }

    /** 开始 was pressed with no test running: true when the round has taken it. */
    bool takeButton1() { return m_seat.takeButton1(); }

    /** On the window's thread: what the watcher reported. */
    void news(const hall::RoundNews& news) { m_seat.news(news); }
    void start(const hall::RoundStart& start) { m_seat.start(start); }
    /** Each second while a round is announced: the countdown shown again. */
    void countdownTick() { m_seat.countdownTick(); }
    /** Every kProgressPeriod while the round's test runs, and just before it ends. */
    void sendProgress() { m_seat.sendProgress(); }

    /** True while a round this PC has not yet typed is announced. */
    bool announced() const { return m_seat.announced(); }
    /** Whether the running test is this PC's test of the round. */
    bool roundTestRunning() const { return m_seat.roundTestRunning(); }
    QTimer& countdownTimer();
    QTimer& progressTimer();

private:
    QtEventLoop m_loop;
    pc::SeatRound m_seat; ///< goes first, its watcher with it: nothing is posted to m_loop after
};

} // namespace quarvel::ui
