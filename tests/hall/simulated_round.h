// A simulated PC's part in a contest round, typed without a window.
#pragma once

#include "core/finished_test.h"
#include "hall/contest_settings.h"

#include <chrono>

namespace quarvel::testing {

/**
 * Waits for the hall's next round to start, types its sample's first line a character every
 * `pace` while the round runs (its minutes from this PC's start, extensions followed, an early
 * end obeyed), streaming progress as a PC does; returns the finished test, the round's id and
 * the roster's name in it.
 */
core::FinishedTest typeRound(const hall::ContestSettings& settings, std::chrono::milliseconds pace);

} // namespace quarvel::testing
