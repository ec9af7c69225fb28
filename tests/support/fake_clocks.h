// Clocks a test sets by hand: the clock text, the countdown's ticks and the history's UTC.
#pragma once

#include "core/clock_text.h"
#include "core/monotonic_clock.h"
#include "core/utc_time.h"

namespace quarvel::testing {

class FixedClock : public core::Clock
{
public:
    core::ClockReading now() const override { return reading; }
    core::ClockReading reading{"13:45:27", 27};
};

class FakeTicks : public core::MonotonicClock
{
public:
    std::int64_t milliseconds() const override { return now; }
    std::int64_t now = 0;
};

class FakeUtc : public core::UtcClock
{
public:
    std::int64_t unixMilliseconds() const override { return now; }
    std::int64_t now = 1'797'411'600'000; // 2026-12-16T09:00:00Z
};

} // namespace quarvel::testing
