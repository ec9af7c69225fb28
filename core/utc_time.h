// Wall-clock time in UTC, as the history stamps its tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quarvel::core {

/** Milliseconds since 1970-01-01 UTC; tests set their own. */
class UtcClock
{
public:
    virtual ~UtcClock() = default;
    virtual std::int64_t unixMilliseconds() const = 0;
};

class SystemUtcClock : public UtcClock
{
public:
    std::int64_t unixMilliseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

/** ISO 8601 in UTC with milliseconds: "2026-12-16T09:30:00.250Z". */
std::string isoUtc(std::int64_t unixMilliseconds);

} // namespace quarvel::core
