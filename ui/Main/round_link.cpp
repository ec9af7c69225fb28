// The seat's round on the window's event loop.
#include "round_link.h"

namespace quarvel::ui {

RoundLink::RoundLink(std::function<std::int64_t()> systemMs) : m_seat(m_loop, std::move(systemMs))
{
}

RoundLink::~RoundLink() = default;

QTimer& RoundLink::countdownTimer()
{
    // The seat's timers are made by m_loop, so each is a QtTimer.
    return static_cast<QtTimer&>(m_seat.countdownTimer()).qtTimer();
}

QTimer& RoundLink::progressTimer()
{
    return static_cast<QtTimer&>(m_seat.progressTimer()).qtTimer();
}

} // namespace quarvel::ui
