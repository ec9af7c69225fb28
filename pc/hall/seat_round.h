// A PC's part in a contest round: the round announced in the sample box, its test started at
// the round's start on the server's clock, its progress sent while it runs, its extension and
// its early end.
#pragma once

#include "hall/contest_round.h"
#include "hall/round_watcher.h"
#include "pc/event_loop.h"
#include "pc/test_follower.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarvel::core {
class MainElements;
class ProgramFiles;
class TypingTest;
} // namespace quarvel::core

namespace quarvel::pc {

/** Where a PC's part of a round goes: the hall's round watcher, or a test's stand-in. */
class RoundPosts
{
public:
    virtual ~RoundPosts() = default;
    /** Both return at once: the sending is done beside the window. */
    /** `name`: the typist's, UTF-8, as the test runs under it. */
    virtual void postStart(const std::string& roundId, std::int64_t startedAtMs,
                           const std::string& name) = 0;
    virtual void postProgress(const std::string& roundId, hall::SeatProgress progress) = 0;
};

/**
 * Follows the rounds the watcher reports for this seat. Without a hall it is never told of
 * one, and the window is as it always was. Everything but the two report calls runs on the
 * window's thread (through its event loop) and never waits on the network.
 */
class SeatRound : public TestFollower
{
public:
    /** `systemMs` is this PC's clock in milliseconds since 1970 (the system's when none). */
    explicit SeatRound(EventLoop& loop, std::function<std::int64_t()> systemMs = {});
    ~SeatRound() override;
    SeatRound(const SeatRound&) = delete;
    SeatRound& operator=(const SeatRound&) = delete;

    /** Where starts and progress go from now on; it is held, its thread with it, until this goes.
     */
    void setPosts(std::unique_ptr<RoundPosts> posts);
    /** This PC's clock, for a test that sets its own. */
    void setSystemClock(std::function<std::int64_t()> systemMs);

    /** From any thread (the watcher's): handed to the window's thread. */
    void reportNews(const hall::RoundNews& news);
    void reportStart(const hall::RoundStart& start);

    /** The window's test and elements, which the rounds drive; until detach(). */
    void attach(core::MainElements& elements, core::TypingTest& test,
                const core::ProgramFiles& files) override;
    void detach() override;

    /**
     * 开始 was pressed with no test running: true when the round has taken it, refused with a
     * message while a round is announced, or starting the round's test late when its start
     * came and could not begin (a name was missing, a test of the typist's own was running).
     */
    bool takeButton1();

    /** On the window's thread: what the watcher reported. */
    void news(const hall::RoundNews& news);
    void start(const hall::RoundStart& start);
    /** Each second while a round is announced: the countdown shown again. */
    void countdownTick();
    /** Every kProgressPeriod while the round's test runs, and just before it ends. */
    void sendProgress();

    /** Before each tick of the test: the figures a round's test ends with go before its end. */
    void beforeTestTick() override;
    /** After each tick of the test: a round's test that has ended posts no more progress. */
    void testTicked() noexcept override;

    /** True while a round this PC has not yet typed is announced. */
    bool announced() const { return m_round.has_value(); }
    /** Whether the running test is this PC's test of the round. */
    bool roundTestRunning() const;
    Timer& countdownTimer() { return *m_countdown; }
    Timer& progressTimer() { return *m_progress; }

private:
    std::int64_t serverNow() const { return m_systemMs() + m_clock.offsetMs; }
    /** Shows the round in the sample box, with the roster's name locked in the name box. */
    void showAnnouncement();
    /** The round is gone before this PC typed it: the window as it was before. */
    void withdraw();
    /** Starts the round's test `delayMs` after its start came. */
    void beginRound(const hall::RoundStart& start, std::int64_t delayMs);
    /**
     * The round's test this PC was typing when the program ended goes on, for the time its
     * round has left; true when the start was that round's (over already, it is kept as it
     * stood, and no other test of it begins).
     */
    bool takeUpHeld(const hall::RoundStart& start);
    /** The held round's test, where its round is over or gone, is kept as it stood. */
    void recordHeldIfOver(const hall::RoundNews& news);
    /** Where the running round's test would have begun a new one: its start, if the start held. */
    void roundTaken(const hall::ContestRound& round, std::int64_t startedAtMs,
                    std::int64_t latenessMs);
    /** The running round's test follows its round: more minutes, or an end. */
    void follow(const hall::ContestRound& round);
    void endNow();
    /** The round's test is over: the minutes box holds again what it held before the round. */
    void restoreMinutes() noexcept;
    /** The announcement, UTF-8. */
    std::string announcementText() const;

    EventLoop& m_loop;
    std::function<std::int64_t()> m_systemMs;
    core::MainElements* m_elements = nullptr;
    core::TypingTest* m_test = nullptr;
    const core::ProgramFiles* m_files = nullptr;

    hall::ClockOffset m_clock;
    std::optional<hall::SeatRound> m_round; ///< announced and not yet typed here
    bool m_showing = false;                 ///< the sample box shows the announcement
    bool m_rosterName = false;              ///< the name box holds the roster's name, locked
    /** A start that came but could not begin, and when it came on this PC's clock. */
    std::optional<hall::RoundStart> m_pending;
    std::int64_t m_pendingSinceMs = 0;

    std::string m_typedRoundId; ///< the round whose test this PC began
    std::int32_t m_typedMinutes = 0;
    std::int64_t m_typedRoundStartsAtMs = 0; ///< that round's start on the server's clock
    std::int64_t m_startedAtMs = 0;          ///< that test's start on the server's clock
    std::int64_t m_latenessMs = 0;
    /** The minutes box before the round's test set the round's length in it. */
    std::optional<std::string> m_minutesBefore;
    std::unique_ptr<Timer> m_countdown;
    std::unique_ptr<Timer> m_progress;
    std::unique_ptr<Timer> m_end; ///< the running round's early end, when it lies ahead
    /** Gone with this: a report still waiting in the loop then finds nothing to report to. */
    std::shared_ptr<SeatRound*> m_self;
    /** Goes first: the watcher's thread ends before anything it reports into. */
    std::unique_ptr<RoundPosts> m_posts;
};

} // namespace quarvel::pc
