// The watcher's thread: one connection of the seat's own that listens for rounds, polls as the
// fallback, wakes at the start by the server's clock, and carries the PC's start and progress.
// It sleeps in poll() on the server's socket and a pipe of its own, so that a notice, a post
// from the window and the start each wake it at once.
#include "round_watcher.h"

#include "hall_error.h"
#include "login_pacing.h"
#include "pg_connection.h"
#include "seat_connection.h"
#include "socket_wait.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace quarvel::hall {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/**
 * The longest wait before the text is asked for again when the server says "not yet": the
 * server's clock in its answer says how long, and a round that has started by it and still
 * gives no text (a start moved, a race with its end) is asked for again at this pace.
 */
constexpr milliseconds kLongestStartRetry{1000};
/**
 * How long before the start, by this PC's estimate of the server's clock, the text is asked
 * for, the server holding the question until the start: well over a PC's error in that
 * estimate, well under the longest the server holds one.
 */
constexpr milliseconds kAskAhead{1000};
static_assert(kAskAhead < kLongestStartHold);
/** The pace of asking when the server's clock in its "not yet" is already past the start. */
constexpr milliseconds kStartRetryAtTheStart{10};
/**
 * The clock measures kept: the one of the shortest round trip among them is the estimate, as
 * a round trip slowed by a loaded server or network says least about when the server read its
 * clock.
 */
constexpr std::size_t kClockMeasuresKept = 8;
/** No poll falls this close before a start, nor this close after it (give or take a fifth). */
constexpr milliseconds kQuietBeforeStart{1000};
constexpr milliseconds kQuietAfterStart{2000};
/**
 * The least time between two reads of the rounds on notices: any login of the server may notify
 * on the rounds' channel, and a seat's flood of them must not become a read a notice on every PC.
 */
constexpr milliseconds kLeastBetweenAsks{1000};
/** The longest pause between attempts while the server cannot be reached. */
constexpr milliseconds kLongestPause{10000};

std::int64_t systemMs()
{
    return std::chrono::duration_cast<milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/** Whether the server refused a statement for what it holds: sending it again changes nothing. */
bool refusedForContent(const PgConnection& connection)
{
    const std::string& state = connection.lastState();
    return state.starts_with("22") || state.starts_with("23") || state.starts_with("42");
}

} // namespace

struct RoundWatcher::State
{
    ContestSettings settings;
    NewsReport news;
    StartReport start;

    SocketWake wakes;

    std::mutex mutex; ///< guards what the window's thread posts, and stopping
    bool stopping = false;
    std::set<std::string> startsPosted;
    struct PostedStart
    {
        std::string roundId;
        std::int64_t startedAtMs = 0;
        std::string name;
        bool operator==(const PostedStart&) const = default;
    };
    std::optional<PostedStart> postedStart;
    std::optional<std::pair<std::string, SeatProgress>> postedProgress;

    // The watcher's thread alone:
    std::optional<SeatRound> round;
    ClockOffset clock;
    std::string problem;
    bool reported = false;
    std::set<std::string> startsReported; ///< rounds whose start went to the PC
    std::set<std::string> startsRecorded; ///< rounds whose start the server has
    Clock::time_point progressDue = Clock::time_point::min();
    std::deque<ClockOffset> clockMeasures;                       ///< the latest first
    Clock::time_point startHeldUntil = Clock::time_point::min(); ///< after a "not yet"
    std::minstd_rand jitter{std::random_device{}()};
    bool askedOnThisConnection = false; ///< whether the text was asked for on it yet
    Clock::time_point lastAsk = Clock::time_point::min();
    std::atomic<long> asks{0}; ///< read from any thread: how often the rounds were read

    std::thread thread;

    void wake() { wakes.give(); }

    bool isStopping()
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void report()
    {
        news(RoundNews{round, clock, problem});
        reported = true;
    }

    /** Asks the server what the round is now, and its clock; tells the PC what changed. */
    void ask(PgConnection& connection)
    {
        lastAsk = Clock::now();
        asks.fetch_add(1, std::memory_order_relaxed);
        clockMeasures.push_front(measureClockOffset(connection));
        if (clockMeasures.size() > kClockMeasuresKept)
            clockMeasures.pop_back();
        const ClockOffset measured =
            *std::min_element(clockMeasures.begin(), clockMeasures.end(),
                              [](const ClockOffset& a, const ClockOffset& b) {
                                  return a.roundTripMs < b.roundTripMs;
                              });
        std::optional<SeatRound> now = currentRound(connection);
        const bool clockMoved = std::abs(measured.offsetMs - clock.offsetMs) > 50;
        clock = measured;
        if (!reported || !problem.empty() || clockMoved || now != round) {
            round = std::move(now);
            problem.clear();
            report();
        }
    }

    /** When the start is due on this PC's clock, in system milliseconds; none without one. */
    std::optional<std::int64_t> startDueMs() const
    {
        if (!round || startsReported.count(round->round.id))
            return std::nullopt;
        const ContestRound& r = round->round;
        const std::int64_t endsAtMs = r.startsAtMs + std::int64_t{r.minutes} * 60'000;
        if (r.endedAtMs || endsAtMs <= systemMs() + clock.offsetMs)
            return std::nullopt;
        return r.startsAtMs - clock.offsetMs;
    }

    /** When the text is to be asked for next; none without a start to come. */
    std::optional<Clock::time_point> nextStartTry() const
    {
        const std::optional<std::int64_t> due = startDueMs();
        if (!due)
            return std::nullopt;
        const auto now = Clock::now();
        if (startHeldUntil > now)
            return startHeldUntil;
        if (!askedOnThisConnection)
            return now;
        return now + milliseconds(*due - kAskAhead.count() - systemMs());
    }

    /**
     * Asks for the text: kAskAhead before the start, held by the server until the start; once
     * beforehand on each connection without being held, which readies the server's session to
     * answer at the start (its first answer on the texts reads their table and rules, slowly,
     * and 500 such in the same moment kept the hall's last PC waiting most of a second), and
     * gives the text at once to a PC that comes to a round already started.
     * The text, reported with the start; or "not yet", asked again when the server says.
     */
    void tryStart(PgConnection& connection)
    {
        const std::optional<std::int64_t> due = startDueMs();
        if (!due || Clock::now() < startHeldUntil)
            return;
        const bool hold = *due - systemMs() <= kAskAhead.count();
        if (!hold && askedOnThisConnection)
            return;
        hall::SampleAnswer answer = askRoundSampleAtStart(connection, round->round.id, hold);
        askedOnThisConnection = true;
        if (!answer.sampleBytes) {
            // Not yet by the server's clock, which says how long: asked again then, held.
            // Started by the server's clock and still no text: the round has changed, and is
            // asked about again. (The server reads its clock for the text a moment before the
            // one it sends.)
            const std::int64_t early = round->round.startsAtMs - answer.serverNowMs;
            if (early < -kLongestStartRetry.count()) {
                startHeldUntil = Clock::now() + kLongestStartRetry;
                ask(connection);
                return;
            }
            startHeldUntil =
                Clock::now() +
                (early >= 0
                     ? std::min(milliseconds(std::max<std::int64_t>(0, early - kAskAhead.count())),
                                kLongestStartRetry)
                     : kStartRetryAtTheStart);
            return;
        }
        RoundStart started;
        started.round = *round;
        started.sampleBytes = std::move(*answer.sampleBytes);
        started.textSentAtMs = answer.serverNowMs;
        started.startedAtMs = systemMs() + clock.offsetMs;
        started.latenessMs =
            std::max<std::int64_t>(0, started.startedAtMs - round->round.startsAtMs);
        startsReported.insert(round->round.id);
        start(started);
    }

    /** Sends what the window posted: the start once, the latest progress when it is due. */
    void send(PgConnection& connection)
    {
        std::optional<PostedStart> startToSend;
        std::optional<std::pair<std::string, SeatProgress>> progressToSend;
        {
            std::lock_guard lock(mutex);
            if (postedStart && startsRecorded.count(postedStart->roundId))
                postedStart.reset();
            startToSend = postedStart;
            if (postedProgress && Clock::now() >= progressDue) {
                progressToSend = std::move(postedProgress);
                postedProgress.reset();
            }
        }
        if (startToSend) {
            try {
                recordRoundStart(connection, startToSend->roundId, startToSend->startedAtMs,
                                 startToSend->name);
            } catch (const HallError&) {
                if (libpq().PQstatus(connection.handle()) != CONNECTION_OK ||
                    !refusedForContent(connection))
                    throw;
            }
            startsRecorded.insert(startToSend->roundId);
            std::lock_guard lock(mutex);
            if (postedStart == startToSend)
                postedStart.reset();
        }
        if (progressToSend) {
            try {
                reportProgress(connection, progressToSend->first, progressToSend->second);
                progressDue = Clock::now() + kProgressPeriod;
            } catch (const HallError&) {
                if (libpq().PQstatus(connection.handle()) != CONNECTION_OK ||
                    !refusedForContent(connection)) {
                    // Sent again after the reconnect, unless a newer one has come meanwhile.
                    std::lock_guard lock(mutex);
                    if (!postedProgress)
                        postedProgress = std::move(progressToSend);
                    throw;
                }
            }
        }
    }

    /** When the progress posted is to be sent; none when there is none. */
    std::optional<Clock::time_point> progressDueAt()
    {
        std::lock_guard lock(mutex);
        if (postedStart)
            return Clock::now();
        if (!postedProgress)
            return std::nullopt;
        return std::max(progressDue, Clock::now());
    }

    /** Waits on the server's socket and the wake pipe until `until`; whether a notice came. */
    bool waitForNotice(PgConnection& connection, Clock::time_point until)
    {
        const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
        const SocketWake::Waited waited =
            wakes.wait(libpq().PQsocket(connection.handle()),
                       static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
        bool notified = false;
        if (waited.socketReady) {
            if (libpq().PQconsumeInput(connection.handle()) == 0)
                throw HallError(connectionFailure(libpq().PQerrorMessage(connection.handle())),
                                HallError::Kind::Unreachable);
            while (PGnotify* notify = libpq().PQnotifies(connection.handle())) {
                notified = true;
                libpq().PQfreemem(notify);
            }
        }
        return notified;
    }

    /**
     * When the next poll is due. A hall's PCs all ask at once on a round's notice, so each poll
     * period is a little longer or shorter than the last; and the start is the moment the hall
     * spends on the text alone, so a poll that would fall near it waits until just after it.
     */
    Clock::time_point nextPollAfter(Clock::time_point now)
    {
        const auto spread = std::uniform_int_distribution<long>(80, 120)(jitter);
        Clock::time_point next = now + kPollPeriod * spread / 100;
        if (const std::optional<std::int64_t> due = startDueMs()) {
            const auto startsAt = now + milliseconds(*due - systemMs());
            if (next + kAskAhead + kQuietBeforeStart > startsAt)
                next = std::max(next, startsAt + kQuietAfterStart * spread / 100);
        }
        return next;
    }

    void watch(PgConnection& connection)
    {
        connection.exec(std::string("LISTEN ") + kRoundChannel);
        ask(connection);
        auto nextPoll = nextPollAfter(Clock::now());
        askedOnThisConnection = false;
        // A notice only says that the rounds may have changed: those of a second are one read.
        constexpr Clock::time_point kNoAsk = Clock::time_point::max();
        Clock::time_point askDue = kNoAsk;
        while (!isStopping()) {
            tryStart(connection);
            send(connection);
            auto until = std::min(nextPoll, askDue);
            if (const auto at = nextStartTry())
                until = std::min(until, *at);
            if (const auto due = progressDueAt())
                until = std::min(until, *due);
            if (waitForNotice(connection, until) && askDue == kNoAsk)
                askDue = std::max(Clock::now(), lastAsk + kLeastBetweenAsks);
            const auto now = Clock::now();
            if (now >= askDue || now >= nextPoll) {
                ask(connection);
                askDue = kNoAsk;
                nextPoll = nextPollAfter(Clock::now());
            }
        }
    }

    /** Sleeps the pause out, posts or not; false when the watcher is stopping. */
    bool pause(milliseconds length)
    {
        const auto until = Clock::now() + length;
        while (!isStopping()) {
            const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return true;
            wakes.wait(-1, static_cast<int>(left));
        }
        return false;
    }

    void run()
    {
        // Pauses of 1, 2, 4 ... 10 s, each a little shorter or longer, so that a hall of PCs
        // does not come back to a restarted server in one wave.
        milliseconds delay{1000};
        bool firstLogin = true;
        while (!isStopping()) {
            std::string failure;
            try {
                if (firstLogin) {
                    // The PC's own files are looked at first: what is wrong there is said at
                    // once, not after the seat's place among the hall's logins.
                    requireSeatFiles(settings);
                    if (!pause(firstLoginDelay(settings.seat, SeatLink::RoundWatcher,
                                               settings.hallSeats)))
                        return;
                    firstLogin = false;
                }
                std::unique_ptr<PgConnection> connection = connectSeat(settings);
                delay = milliseconds{1000};
                watch(*connection);
                return;
            } catch (const HallError& error) {
                failure = error.what();
            } catch (const std::exception& error) {
                failure = std::string("比赛服务器的回答无法使用 (") + error.what() + ")";
            }
            if (failure != problem || !reported) {
                problem = failure;
                report();
            }
            const auto spread = std::uniform_int_distribution<long>(75, 125)(jitter);
            if (!pause(delay * spread / 100))
                return;
            delay = std::min(delay * 2, kLongestPause);
        }
    }
};

RoundWatcher::RoundWatcher(ContestSettings settings, NewsReport news, StartReport start)
    : m_state(std::make_unique<State>())
{
    m_state->settings = std::move(settings);
    m_state->news = std::move(news);
    m_state->start = std::move(start);
    m_state->thread = std::thread([state = m_state.get()] { state->run(); });
}

RoundWatcher::~RoundWatcher()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake();
    m_state->thread.join();
}

void RoundWatcher::postStart(const std::string& roundId, std::int64_t startedAtMs,
                             const std::string& name)
{
    {
        std::lock_guard lock(m_state->mutex);
        // The first start counts: the test began then, whatever is posted after it.
        if (!m_state->startsPosted.insert(roundId).second)
            return;
        m_state->postedStart = State::PostedStart{roundId, startedAtMs, name};
    }
    m_state->wake();
}

long RoundWatcher::roundReads() const
{
    return m_state->asks.load(std::memory_order_relaxed);
}

void RoundWatcher::postProgress(const std::string& roundId, SeatProgress progress)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->postedProgress.emplace(roundId, std::move(progress));
    }
    m_state->wake();
}

} // namespace quarvel::hall
