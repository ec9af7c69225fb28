// The schema step that holds a seat to what its own PC does in a round and to what a seat may
// store: the server, not the seat, says when a seat started, how late it was, and what it may
// send.
#pragma once

#include <string>

namespace quarvel::hall {

/**
 * The migration from version 6 to 7: a round's identifying columns out of the seats' sight, the
 * start stamped by the server, results and progress only from a seat that started the round and
 * within its time, and a seat's rows bounded in number and size.
 */
std::string seatBoundsMigration();

/** How far a PC's clock may be off the server's before its round results are refused. */
inline constexpr int kRoundClockAllowanceSeconds = 60;
/** The results a seat may send in an hour, by the server's clock; more wait for the next. */
inline constexpr int kSeatResultsAnHour = 120;
/** The keystroke logs a seat may keep on the server altogether, in bytes. */
inline constexpr long long kSeatLogBytes = 32LL << 20;

} // namespace quarvel::hall
