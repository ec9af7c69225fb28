// A contest PC's watch on the hall's rounds, beside the window: it learns of each round as it
// is created, starts it on the server's clock and streams the test's progress while it runs.
#pragma once

#include "contest_round.h"
#include "contest_settings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarvel::hall {

/** What the PC knows of the rounds now. */
struct RoundNews
{
    /**
     * The round now or next (currentRound()); none between rounds. A round ended early is named
     * with its endedAtMs for a minute, unless another runs or is to come: a PC whose running
     * round is no longer the one named (another, or none, with no problem) stops its test.
     * While the server cannot be asked, the round last known.
     */
    std::optional<SeatRound> round;
    ClockOffset clock;   ///< the latest measure of the server's clock
    std::string problem; ///< why the server cannot be asked now; empty when it can
};

/**
 * The round's start has come and its text is here. Reported once a round by each watcher (a PC
 * started again in the middle of a round is told of it again, late; the server keeps the
 * seat's first start).
 */
struct RoundStart
{
    SeatRound round;
    std::string sampleBytes;       ///< the sample file's bytes (core::textFromFileBytes reads them)
    std::int64_t startedAtMs = 0;  ///< now, on the server's clock
    std::int64_t latenessMs = 0;   ///< how long after the round's start the text came
    std::int64_t textSentAtMs = 0; ///< the server's clock as it answered with the text
};

/**
 * Watches the hall on a thread of its own: LISTEN on kRoundChannel, and a poll as the fallback
 * when no notice comes. It measures the server's clock at each connection and each poll; at
 * the start, by that clock, it has the text (asked a moment ahead, answered by the server at the
 * start) and reports the start. Nothing here runs on the
 * caller's thread but the two posts, which never wait on the network.
 */
class RoundWatcher
{
public:
    /** Both are called on the watcher's thread. */
    using NewsReport = std::function<void(const RoundNews&)>;
    using StartReport = std::function<void(const RoundStart&)>;

    RoundWatcher(ContestSettings settings, NewsReport news, StartReport start);
    ~RoundWatcher();
    RoundWatcher(const RoundWatcher&) = delete;
    RoundWatcher& operator=(const RoundWatcher&) = delete;

    /**
     * The test of the round has started here at `startedAtMs` (server clock) for the typist
     * `name` (UTF-8): recorded once.
     */
    void postStart(const std::string& roundId, std::int64_t startedAtMs, const std::string& name);
    /** The running test's figures now; the latest replaces any not yet sent. */
    void postProgress(const std::string& roundId, SeatProgress progress);

    /** The reads of the rounds made so far: at most one a second on notices, whatever their rate.
     */
    long roundReads() const;

    /** How often a poll asks the server when no notice has come. */
    static constexpr std::chrono::milliseconds kPollPeriod{5000};
    /** How often the progress of a running test is sent at most. */
    static constexpr std::chrono::milliseconds kProgressPeriod{2000};

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace quarvel::hall
