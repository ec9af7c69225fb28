// When a seat's connections log in: a hall's PCs are often started together, and a server that
// starts hundreds of logins at once starts each of them more slowly than one alone.
#pragma once

#include <chrono>
#include <string>

namespace quarvel::hall {

/** A PC's connections to the hall, each logging in on its own. */
enum class SeatLink
{
    Sender,
    RoundWatcher
};

/**
 * The window of a hall's first logins grows by this for each seat: a server with its cores to
 * itself starts some 50 logins a second, and each seat has two.
 */
inline constexpr std::chrono::milliseconds kLoginSpreadASeat{40};
/** The window's bound, whatever the hall's size. */
inline constexpr std::chrono::milliseconds kLongestLoginSpread{60000};

/** The window over which the first logins of a hall of `hallSeats` seats are spread. */
std::chrono::milliseconds firstLoginSpread(int hallSeats);

/**
 * How long the link's first login waits after the program starts: a place in the window of a
 * hall of `hallSeats` seats taken from the seat's name, so that a hall's seats fall evenly
 * across it and a PC started again comes at the same place; a PC's two links half the window
 * apart.
 */
std::chrono::milliseconds firstLoginDelay(const std::string& seat, SeatLink link, int hallSeats);

/**
 * How long a seat's login waits for the server. A server busy with a whole hall's logins
 * starts them at its own rate, each seconds late: a login given up is started by the server
 * all the same and only lengthens the queue that its next try joins again. A server gone quiet
 * is told by the connection's keepalives well before.
 */
inline constexpr int kSeatLoginTimeoutSeconds = 120;

} // namespace quarvel::hall
