// The clock a running test counts down by: steady, never set back by the wall clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace quarvel::core {

/** Milliseconds from an arbitrary fixed moment; tests set their own. */
class MonotonicClock
{
public:
    virtual ~MonotonicClock() = default;
    virtual std::int64_t milliseconds() const = 0;
};

/** The system's steady clock. */
class SteadyClock : public MonotonicClock
{
public:
    std::int64_t milliseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace quarvel::core
