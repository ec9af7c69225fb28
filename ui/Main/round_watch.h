// The hall's round watcher behind a round link, for a PC whose Contest.ini can be used.
#pragma once

#include "round_link.h"

#include <memory>
#include <string>

namespace quarvel::ui {

/**
 * Watches the rounds of the hall that `folder`'s Contest.ini names, reporting to `link`; none
 * without a Contest.ini or with one that cannot be used (the hall link says why at the start),
 * and none while another copy of the program on the folder follows them.
 */
std::unique_ptr<RoundPosts> watchRounds(const std::string& folder, RoundLink& link);

} // namespace quarvel::ui
