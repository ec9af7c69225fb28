// What follows a PC's running test besides the window: a contest's rounds, which drive it.
#pragma once

namespace quarvel::core {
class MainElements;
class ProgramFiles;
class TypingTest;
} // namespace quarvel::core

namespace quarvel::pc {

/**
 * Told of the test a run holds and of each of its seconds. The run knows no more of what
 * follows it, so that a PC without a contest hall builds the run without the hall's room.
 */
class TestFollower
{
public:
    virtual ~TestFollower() = default;
    /** The window's test and elements, which the follower may drive; until detach(). */
    virtual void attach(core::MainElements& elements, core::TypingTest& test,
                        const core::ProgramFiles& files) = 0;
    virtual void detach() = 0;
    /** Before each tick of the test. */
    virtual void beforeTestTick() = 0;
    /** After each tick of the test, whatever the tick threw. */
    virtual void testTicked() noexcept = 0;
};

} // namespace quarvel::pc
