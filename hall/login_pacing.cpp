// The seat's place in the window comes from a hash of its name (FNV-1a): the same on every
// system and every start, and seats named in a row (A01, A02 ...) fall far apart.
#include "login_pacing.h"

#include <algorithm>
#include <cstdint>

namespace quarvel::hall {

std::chrono::milliseconds firstLoginSpread(int hallSeats)
{
    return std::min(kLoginSpreadASeat * std::max(0, hallSeats), kLongestLoginSpread);
}

std::chrono::milliseconds firstLoginDelay(const std::string& seat, SeatLink link, int hallSeats)
{
    const auto spread = static_cast<std::uint64_t>(firstLoginSpread(hallSeats).count());
    if (spread == 0)
        return {};
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : seat) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    std::uint64_t place = (hash >> 16) % spread;
    if (link == SeatLink::RoundWatcher)
        place = (place + spread / 2) % spread;
    return std::chrono::milliseconds(static_cast<long long>(place));
}

} // namespace quarvel::hall
