// What the typing program's start-up hands to its window: the services it builds before it.
#pragma once

namespace quarvel::core {
class MonotonicClock;
class TestHistory;
class TestJournal;
class UtcClock;
} // namespace quarvel::core

namespace quarvel::ui {

class HallLink;
class RoundLink;

/**
 * The services the window's test works with. Each outlives the window; the window never builds
 * one, so that a window test passes its own.
 */
struct MainFormServices
{
    core::TestHistory& history; ///< where finished tests go (the hall link sends them on)
    core::TestJournal& journal; ///< where a running test is saved as it goes
    HallLink& hall;             ///< the contest hall's sender and its corner text
    RoundLink& rounds;          ///< the hall's contest rounds; never told of one without a hall
    /** The test's countdown and its time stamps: the system's clocks when none is given. */
    const core::MonotonicClock* ticks = nullptr;
    const core::UtcClock* utc = nullptr;
};

} // namespace quarvel::ui
