// A failed call drops the connection: the next one connects afresh rather than reusing a
// connection that may be dead.
#include "hall_round_service.h"

#include "hall/hall_error.h"
#include "hall/hall_schema.h"
#include "hall/pg_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace quarvel::board {
namespace {

/** A statement that the server leaves unanswered this long is taken as a server that hangs. */
constexpr int kAnswerTimeoutMs = 15000;

} // namespace

HallRoundService::HallRoundService(std::string conninfo) : m_conninfo(std::move(conninfo))
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw hall::HallError("不能建立比赛轮次的等待管道");
    m_stopRead.reset(fds[0]);
    m_stopWrite.reset(fds[1]);
}

HallRoundService::~HallRoundService() = default;

hall::PgConnection& HallRoundService::connection()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            throw hall::HallError("成绩榜正在关闭");
        if (m_connection)
            return *m_connection;
    }
    auto connection = std::make_unique<hall::PgConnection>(
        m_conninfo, hall::PgConnection::Keywords{{"application_name", "quarvel-board"}},
        hall::PgConnection::Keywords{{"connect_timeout", "20"}}, "组织者", m_stopRead.get());
    connection->setAnswerTimeout(kAnswerTimeoutMs);
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            throw hall::HallError("成绩榜正在关闭");
        m_connection = std::move(connection);
        m_offsetMs.reset();
    }
    hall::requireHallSchema(*m_connection);
    return *m_connection;
}

template <class Call> auto HallRoundService::onConnection(Call call)
{
    try {
        return call(connection());
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_connection.reset();
        throw;
    }
}

void HallRoundService::stop()
{
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    // Raised for good: the connect or the statement in progress gives up, and any after it.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite.get(), &byte, 1);
}

std::string HallRoundService::createRound(hall::RoundPlan plan, const std::string& rosterCsv)
{
    if (!rosterCsv.empty())
        plan.roster = hall::rosterOfGivenFile(rosterCsv); // names the line at fault, or no seat
    return onConnection([&](hall::PgConnection& c) { return hall::createRound(c, plan); });
}

void HallRoundService::endRound(const std::string& roundId)
{
    onConnection([&](hall::PgConnection& c) { hall::endRound(c, roundId); });
}

void HallRoundService::extendRound(const std::string& roundId, int extraMinutes)
{
    onConnection([&](hall::PgConnection& c) { hall::extendRound(c, roundId, extraMinutes); });
}

std::vector<hall::ContestRound> HallRoundService::readRounds()
{
    return onConnection([&](hall::PgConnection& c) { return hall::readRounds(c); });
}

std::vector<hall::RosterEntry> HallRoundService::readRoster(const std::string& roundId)
{
    return onConnection([&](hall::PgConnection& c) { return hall::readRoster(c, roundId); });
}

std::vector<hall::SeatProgress>
HallRoundService::readProgress(const std::string& roundId, std::optional<std::int64_t> logsAfterMs)
{
    return onConnection(
        [&](hall::PgConnection& c) { return hall::readProgress(c, roundId, logsAfterMs); });
}

std::optional<std::string> HallRoundService::readRoundSample(const std::string& roundId)
{
    return onConnection([&](hall::PgConnection& c) { return hall::readRoundSample(c, roundId); });
}

std::int64_t HallRoundService::clockOffsetMs()
{
    // Once a connection: the clocks drift by far less than a second over a contest.
    if (!m_offsetMs)
        m_offsetMs = onConnection(
            [&](hall::PgConnection& c) { return hall::measureClockOffset(c).offsetMs; });
    return *m_offsetMs;
}

} // namespace quarvel::board
