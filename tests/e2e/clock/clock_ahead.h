// The end-to-end tests' clock: the system's, moved ahead by what the test writes into a file.
#pragma once

#include "core/monotonic_clock.h"
#include "core/utc_time.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <string>

class QTimer;

namespace quarvel::testing {

/**
 * The countdown's clock and the history's, both the system's plus the seconds the file at
 * `path` holds (a decimal number, 0 while there is none). The file is read at once and every
 * 50 ms after; a smaller number than the last is ignored, so that neither clock goes back.
 * A test types what it needs at the typist's pace, then moves the clocks past the test's end
 * rather than wait the minutes out: the keystroke log, the countdown and the start and finish
 * stamps all see the same jump, as though the typist had sat idle until the end.
 */
class ClockAhead : public QObject
{
public:
    explicit ClockAhead(std::string path);

    const core::MonotonicClock& ticks() const { return m_ticks; }
    const core::UtcClock& utc() const { return m_utc; }

private:
    class Ticks : public core::MonotonicClock
    {
    public:
        explicit Ticks(const std::atomic<std::int64_t>& aheadMs) : m_aheadMs(aheadMs) {}
        std::int64_t milliseconds() const override;

    private:
        const std::atomic<std::int64_t>& m_aheadMs;
        core::SteadyClock m_steady;
    };

    class Utc : public core::UtcClock
    {
    public:
        explicit Utc(const std::atomic<std::int64_t>& aheadMs) : m_aheadMs(aheadMs) {}
        std::int64_t unixMilliseconds() const override;

    private:
        const std::atomic<std::int64_t>& m_aheadMs;
        core::SystemUtcClock m_system;
    };

    void read();

    std::string m_path;
    std::atomic<std::int64_t> m_aheadMs{0};
    Ticks m_ticks{m_aheadMs};
    Utc m_utc{m_aheadMs};
    QTimer* m_poll = nullptr;
};

} // namespace quarvel::testing
