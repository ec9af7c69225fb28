// One copy of the program on a PC follows the hall's rounds for its seat: a second copy on the
// same folder would give the seat a second test of the same round.
#pragma once

#include <memory>
#include <string>

namespace quarvel::hall {

/**
 * Holds the right to follow the rounds for the seat of `folder`'s Contest.ini: an exclusive
 * lock on that file, let go by the system when the process ends, however it ends.
 */
class RoundWatchLock
{
public:
    /** The lock, or null when another live copy of the program holds it (or no file is there). */
    static std::unique_ptr<RoundWatchLock> take(const std::string& folder);
    ~RoundWatchLock();
    RoundWatchLock(const RoundWatchLock&) = delete;
    RoundWatchLock& operator=(const RoundWatchLock&) = delete;

private:
    struct Hold; ///< the locked file, as the system holds it
    explicit RoundWatchLock(std::unique_ptr<Hold> hold);

    std::unique_ptr<Hold> m_hold;
};

} // namespace quarvel::hall
