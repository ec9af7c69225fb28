// A hall PC's running test told to the server while it is typed: its start at once, then how
// far its text has come every few seconds, whatever test it is (a round's or the typist's own).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace quarvel::core {
class TypingTest;
}

namespace quarvel::pc {

/** Where the stream goes: the hall's sender, or a test's stand-in. Both return at once. */
class LivePosts
{
public:
    virtual ~LivePosts() = default;
    virtual void postLiveStart(const std::string& testId, std::int32_t minutes) = 0;
    virtual void postLiveProgress(const std::string& testId, std::int64_t typedBytes) = 0;
};

/**
 * Follows the window's test a second at a time, on the window's thread; the posts carry it
 * beside the window. A test's start is told at its first second, its progress every
 * kPeriod and at its last second.
 */
class LiveStream
{
public:
    /** `steadyMs` is this PC's steady clock in milliseconds (the system's when none). */
    explicit LiveStream(LivePosts& posts, std::function<std::int64_t()> steadyMs = {});

    /** Before each second of the running test: its start, its minutes, or its progress. */
    void beforeTick(const core::TypingTest& test);

    static constexpr std::chrono::milliseconds kPeriod{5000};

private:
    LivePosts& m_posts;
    std::function<std::int64_t()> m_steadyMs;
    std::string m_testId; ///< the test whose start was told
    std::int32_t m_minutes = 0;
    std::int64_t m_lastPostMs = 0;
};

} // namespace quarvel::pc
