// The sender's loop: read what waits in the history, send it row by row, mark it sent (or set
// aside what the server refuses for its content), and on any other failure drop the
// connection and try again after a growing pause.
#include "hall_sender.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/finished_test_fields.h"
#include "core/utc_time.h"
#include "field_parameter.h"
#include "hall_error.h"
#include "login_pacing.h"
#include "pg_connection.h"
#include "seat_connection.h"
#include "store/hall_outbox.h"
#include "store/history_store.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <random>
#include <utility>

namespace quarvel::hall {

namespace {

constexpr int kBatch = 200;
/**
 * How long a test's start may wait to be heard: the server stamps it when it hears it, and a
 * start heard later than this would make the test's progress look faster than it was typed.
 */
constexpr std::chrono::milliseconds kLiveStartFresh{2000};

/** The hall's INSERT: the finished test's fields that the server has a column for. */
const std::string& insertSql()
{
    static const std::string sql = [] {
        std::string columns;
        std::string values;
        int index = 0;
        for (const auto& field : core::finishedTestFields()) {
            if (!field.usedFor(core::kToHall))
                continue;
            ++index;
            columns += (index == 1 ? "" : ", ") + std::string(field.column);
            values += (index == 1 ? "$" : ",$") + std::to_string(index);
        }
        return "INSERT INTO quarvel_hall.results (" + columns + ") VALUES (" + values +
               ") ON CONFLICT DO NOTHING";
    }();
    return sql;
}

/** The test's values for insertSql(), as the text libpq sends; NULL as none. */
PgParams paramsOf(const core::FinishedTest& test)
{
    PgParams params;
    for (const auto& field : core::finishedTestFields())
        if (field.usedFor(core::kToHall))
            params.push_back(parameterOf(field.get(test), field.type));
    return params;
}

/**
 * Whether the server refused the statement for what the row holds (a value out of range, a
 * check that does not hold) rather than for who sent it or how: such a row never goes in,
 * however often it is sent.
 */
bool refusedForContent(const std::string& state)
{
    return state.starts_with("22") || state.starts_with("23");
}

/**
 * Sends the tests one by one, each its own transaction, so that a row the server refuses for
 * what it holds is set aside and the others still go; the server keeps a test it already has
 * as it is. Marks what went and what was refused even when the connection fails midway.
 */
void send(PgConnection& connection, const std::vector<core::FinishedTest>& tests,
          store::HistoryStore& history)
{
    std::vector<std::string> sent;
    // What went is marked also when the connection fails midway; a mark that fails then only
    // sends its tests again, and the failure on its way out says more.
    struct MarkSent
    {
        std::vector<std::string>& sent;
        store::HistoryStore& history;
        ~MarkSent()
        {
            try {
                if (!sent.empty())
                    store::markSent(history, sent,
                                    core::isoUtc(core::SystemUtcClock().unixMilliseconds()));
            } catch (const core::Exception&) {
            }
        }
    } mark{sent, history};
    for (const core::FinishedTest& t : tests) {
        try {
            connection.exec(insertSql(), paramsOf(t));
            sent.push_back(t.id);
        } catch (const HallError& error) {
            if (libpq().PQstatus(connection.handle()) != CONNECTION_OK ||
                !refusedForContent(connection.lastState()))
                throw;
            store::markRefused(history, t.id,
                               core::isoUtc(core::SystemUtcClock().unixMilliseconds()),
                               error.what());
        }
    }
    // A history that cannot take the marks is a failure like the others, with its pause.
    store::markSent(history, sent, core::isoUtc(core::SystemUtcClock().unixMilliseconds()));
    sent.clear();
}

} // namespace

HallSender::HallSender(ContestSettings settings, std::string historyPath, StatusReport report)
    : m_settings(std::move(settings)), m_historyPath(std::move(historyPath)),
      m_report(std::move(report)), m_thread([this] { run(); })
{
}

HallSender::~HallSender()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_wakes.give();
    m_thread.join();
}

void HallSender::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
    m_wakes.give();
}

void HallSender::postLiveStart(const std::string& testId, std::int32_t minutes)
{
    {
        std::lock_guard lock(m_mutex);
        m_liveStart = LiveStart{testId, minutes, std::chrono::steady_clock::now()};
        if (m_liveProgress && m_liveProgress->testId != testId)
            m_liveProgress.reset();
    }
    m_changed.notify_all();
    m_wakes.give();
}

void HallSender::postLiveProgress(const std::string& testId, std::int64_t typedBytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_liveProgress = LiveProgress{testId, typedBytes};
    }
    m_changed.notify_all();
    m_wakes.give();
}

void HallSender::sendLive(PgConnection& connection)
{
    std::optional<LiveStart> start;
    std::optional<LiveProgress> progress;
    {
        std::lock_guard lock(m_mutex);
        start = std::exchange(m_liveStart, std::nullopt);
        progress = std::exchange(m_liveProgress, std::nullopt);
    }
    // What the server refuses for what it holds (a bound of the seat's) ends the test's stream:
    // its result is only received.
    const auto refused = [&connection] {
        return libpq().PQstatus(connection.handle()) == CONNECTION_OK &&
               (connection.lastState().starts_with("22") ||
                connection.lastState().starts_with("23") ||
                connection.lastState().starts_with("53"));
    };
    if (start && !m_liveLost.count(start->testId)) {
        const bool grown = start->testId == m_liveTest;
        if (!grown && std::chrono::steady_clock::now() - start->postedAt > kLiveStartFresh) {
            m_liveLost.insert(start->testId);
        } else {
            try {
                if (grown)
                    connection.exec("UPDATE quarvel_hall.live_tests SET minutes = $2::integer"
                                    " WHERE test_id = $1::uuid AND minutes < $2::integer",
                                    PgParams{start->testId, std::to_string(start->minutes)});
                else
                    connection.exec("INSERT INTO quarvel_hall.live_tests (test_id, minutes)"
                                    " VALUES ($1::uuid, $2::integer) ON CONFLICT DO NOTHING",
                                    PgParams{start->testId, std::to_string(start->minutes)});
                m_liveTest = start->testId;
            } catch (const HallError&) {
                if (!refused())
                    throw;
                m_liveLost.insert(start->testId);
            }
        }
    }
    if (progress && progress->testId == m_liveTest && !m_liveLost.count(progress->testId)) {
        try {
            connection.exec("INSERT INTO quarvel_hall.live_progress (test_id, typed_bytes)"
                            " VALUES ($1::uuid, $2::bigint)",
                            PgParams{progress->testId, std::to_string(progress->typedBytes)});
        } catch (const HallError&) {
            if (!refused())
                throw;
            m_liveLost.insert(progress->testId);
        }
    }
}

HallSender::Woken HallSender::waitSendingLive(PgConnection& connection,
                                              std::chrono::milliseconds length)
{
    const auto until = std::chrono::steady_clock::now() + length;
    for (;;) {
        bool live = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return Woken::Stopping;
            if (m_woken || std::chrono::steady_clock::now() >= until) {
                m_woken = false;
                return Woken::ForTests;
            }
            live = m_liveStart || m_liveProgress;
        }
        if (live) {
            try {
                sendLive(connection);
            } catch (const HallError&) {
                return Woken::ConnectionLost;
            }
            continue;
        }
        // The socket is watched while nothing is sent: a server that stops closes it, and the
        // corner says so then, not at the next test's finish.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        const SocketWake::Waited waited =
            m_wakes.wait(libpq().PQsocket(connection.handle()),
                         static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
        if (waited.socketReady && (libpq().PQconsumeInput(connection.handle()) == 0 ||
                                   libpq().PQstatus(connection.handle()) != CONNECTION_OK))
            return Woken::ConnectionLost;
        // What an idle connection may be told besides (a notice, a setting) is of no use here.
        while (PGnotify* notify = libpq().PQnotifies(connection.handle()))
            libpq().PQfreemem(notify);
    }
}

bool HallSender::pause(std::chrono::milliseconds length)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, length, [this] { return m_woken || m_stopping; });
    m_woken = false;
    return !m_stopping;
}

void HallSender::setOutbox(HallStatus& status) const
{
    const store::HallOutbox outbox = store::hallOutbox(m_historyPath, m_settings.sinceUtc);
    status.waiting = outbox.waiting;
    status.setAside = outbox.refused;
    status.setAsideReason = outbox.lastRefusal;
    status.keptHome = outbox.older;
}

void HallSender::run()
{
    store::HistoryStore history(m_historyPath);
    std::unique_ptr<PgConnection> connection;
    // Pauses of 1, 2, 4 ... 10 s, each a little shorter or longer, so that a hall of PCs does
    // not come back to a restarted server in one wave.
    std::minstd_rand jitter(std::random_device{}());
    std::chrono::milliseconds delay{1000};
    HallStatus status;
    bool firstLogin = true;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_woken = false;
        }
        bool failed = false;
        const bool reused = connection != nullptr;
        try {
            // Connected before the first test ends: a hall's PCs do not all come to the
            // server at the moment their tests finish, and the first send waits for no login.
            if (!connection && firstLogin) {
                // What is wrong with the PC's own files is said at once; the login then waits
                // for the seat's place among the hall's.
                requireSeatFiles(m_settings);
                if (!pause(
                        firstLoginDelay(m_settings.seat, SeatLink::Sender, m_settings.hallSeats)))
                    return;
                firstLogin = false;
            }
            if (!connection)
                connection = connectSeat(m_settings);
            sendLive(*connection);
            status.connected = true;
            status.settingsWrong = false;
            std::vector<core::FinishedTest> tests =
                store::unsentTests(m_historyPath, m_settings.sinceUtc, kBatch);
            if (!tests.empty()) {
                // Said before the send, so that a send that hangs shows its tests waiting.
                setOutbox(status);
                m_report(status);
                send(*connection, tests, history);
            }
            status.problem.clear();
            setOutbox(status);
            delay = std::chrono::milliseconds{1000};
            if (status.waiting > 0) {
                m_report(status);
                continue; // the next batch at once
            }
        } catch (const HallError& error) {
            connection.reset();
            // A connection left idle may have been dropped meanwhile: one fresh try first. A
            // server that took the statement and went silent is said at once: the fresh try
            // may wait the whole login time on it.
            if (reused && error.kind() != HallError::Kind::Unanswered)
                continue;
            failed = true;
            status.connected = error.kind() == HallError::Kind::Refused;
            status.settingsWrong = error.kind() == HallError::Kind::Settings;
            status.problem = error.what();
        } catch (const core::Exception& error) {
            failed = true;
            status.problem = core::utf8FromAnsi(error.message());
        } catch (const std::exception& error) {
            // Whatever else goes wrong (a server's answer that makes no sense) is a failure
            // like the others, never the end of the program.
            connection.reset();
            failed = true;
            status.connected = false;
            status.settingsWrong = false;
            status.problem = std::string("比赛服务器的回答无法使用 (") + error.what() + ")";
        }
        if (failed) {
            try {
                setOutbox(status);
            } catch (const core::Exception&) {
            }
        }
        m_report(status);
        if (!failed) {
            const Woken woken = waitSendingLive(*connection, std::chrono::hours{1});
            if (woken == Woken::Stopping)
                return;
            if (woken == Woken::ConnectionLost)
                connection.reset();
            continue;
        }
        const auto spread = std::uniform_int_distribution<long>(75, 125)(jitter);
        if (!pause(delay * spread / 100))
            return;
        delay = std::min(delay * 2, kLongestPause);
    }
}

} // namespace quarvel::hall
