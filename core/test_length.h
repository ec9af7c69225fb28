// How long a test may be set to run.
#pragma once

#include <cstdint>
#include <limits>

namespace quarvel::core {

/** The longest test whose seconds a 32-bit count holds. */
inline constexpr std::int32_t kLongestTestMinutes = std::numeric_limits<std::int32_t>::max() / 60;

} // namespace quarvel::core
