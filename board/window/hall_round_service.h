// The round calls on the hall's server, over one connection of the organiser's login.
#pragma once

#include "round_service.h"

#include "hall/socket_wait.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quarvel::hall {
class PgConnection;
}

namespace quarvel::board {

/**
 * Connects on the first call (on the worker's thread) and again after a call fails, so that a
 * server restarted meanwhile costs one failed call, not the board. Stopped, it raises its
 * connection's stop: a connect or a statement waiting for the server gives up at once.
 */
class HallRoundService : public RoundService
{
public:
    explicit HallRoundService(std::string conninfo);
    ~HallRoundService() override;

    std::string createRound(hall::RoundPlan plan, const std::string& rosterCsv) override;
    void endRound(const std::string& roundId) override;
    void extendRound(const std::string& roundId, int extraMinutes) override;
    std::vector<hall::ContestRound> readRounds() override;
    std::vector<hall::RosterEntry> readRoster(const std::string& roundId) override;
    std::vector<hall::SeatProgress> readProgress(const std::string& roundId,
                                                 std::optional<std::int64_t> logsAfterMs) override;
    std::optional<std::string> readRoundSample(const std::string& roundId) override;
    std::int64_t clockOffsetMs() override;
    void stop() override;

private:
    hall::PgConnection& connection();
    template <class Call> auto onConnection(Call call);

    std::string m_conninfo;
    hall::SocketWake m_stop{hall::SocketWake::Holds::forGood}; ///< given once stopped
    /** Guards the connection's coming and going against stop() from the window's thread. */
    std::mutex m_mutex;
    bool m_stopped = false;
    std::unique_ptr<hall::PgConnection> m_connection;
    std::optional<std::int64_t> m_offsetMs;
};

} // namespace quarvel::board
