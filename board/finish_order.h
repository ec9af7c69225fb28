// The one tie rule of every ranking the board shows or exports: equal score and correct bytes
// go by the earlier finish, and only lines equal in all three share a place.
#pragma once

#include <string>

namespace quarvel::board {

/**
 * True when a line finished at `a` (ISO 8601 UTC) ranks before one finished at `b`, their
 * figures equal; a line without a finish time (a results file's, a seat still typing) comes
 * after those with one.
 */
inline bool finishesBefore(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return !a.empty() && b.empty();
    return a < b;
}

} // namespace quarvel::board
