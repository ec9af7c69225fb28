// A failed call drops the connection: the next one connects afresh rather than reusing a
// connection that may be dead.
#include "hall_round_service.h"

#include "hall/hall_error.h"
#include "hall/hall_schema.h"
#include "hall/pg_connection.h"

#include <utility>

namespace quarvel::board {
namespace {

/** A statement that the server leaves unanswered this long is taken as a server that hangs. */
constexpr int kAnswerTimeoutMs = 15000;

} // namespace

HallRoundService::HallRoundService(std::string conninfo) : m_conninfo(std::move(conninfo)) {}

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
        hall::PgConnection::Keywords{{"connect_timeout", "20"}}, "组织者", &m_stop);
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
    // Given for good: the connect or the statement in progress gives up, and any after it.
    m_stop.give();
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
