// The hall's round watcher behind a seat's round, for a PC whose Contest.ini can be used.
#pragma once

#include "seat_round.h"

#include <memory>
#include <string>

namespace quarvel::pc {

/**
 * Watches the rounds of the hall that `folder`'s Contest.ini names, reporting to `round`; none
 * without a Contest.ini or with one that cannot be used (the hall link says why at the start),
 * and none while another copy of the program on the folder follows them. The posts hold the
 * watcher's thread, stopped and joined when they go.
 */
std::unique_ptr<RoundPosts> watchRounds(const std::string& folder, SeatRound& round);

} // namespace quarvel::pc
