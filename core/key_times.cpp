// The keys' moments: the server's time moved onto the test's clock.
#include "key_times.h"

namespace quarvel::core {

std::int64_t KeyTimes::at(std::int64_t handledMs, std::optional<std::uint32_t> keyTime)
{
    if (!keyTime)
        return handledMs;
    const std::int64_t lag = handledMs - std::int64_t{*keyTime};
    if (!m_lag || lag < *m_lag || lag - *m_lag > kLongestKeyHold)
        m_lag = lag;
    return std::int64_t{*keyTime} + *m_lag;
}

} // namespace quarvel::core
