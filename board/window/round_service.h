// What the board asks of the hall's server about contest rounds, behind an interface that a
// window test feeds with its own answers.
#pragma once

#include "hall/contest_round.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::board {

/**
 * The organiser's round calls, each blocking until the server answers: they run on a
 * RoundWorker's thread only, never the window's. Each throws std::exception with a message
 * in the program's language (hall::HallError's).
 */
class RoundService
{
public:
    virtual ~RoundService() = default;
    /** Creates the round, its roster read from `rosterCsv` (empty: no roster); its id. */
    virtual std::string createRound(hall::RoundPlan plan, const std::string& rosterCsv) = 0;
    virtual void endRound(const std::string& roundId) = 0;
    virtual void extendRound(const std::string& roundId, int extraMinutes) = 0;
    virtual std::vector<hall::ContestRound> readRounds() = 0;
    virtual std::vector<hall::RosterEntry> readRoster(const std::string& roundId) = 0;
    /** Every seat's latest progress; with `logsAfterMs`, the logs of later reports only. */
    virtual std::vector<hall::SeatProgress>
    readProgress(const std::string& roundId, std::optional<std::int64_t> logsAfterMs) = 0;
    /** The round's sample file bytes; none for a round no longer there. */
    virtual std::optional<std::string> readRoundSample(const std::string& roundId) = 0;
    /** The server's clock minus this PC's, in milliseconds. */
    virtual std::int64_t clockOffsetMs() = 0;
    /**
     * From the window's thread, as its worker goes: the call in progress fails at once instead
     * of waiting for the server, and no other is made.
     */
    virtual void stop() {}
};

} // namespace quarvel::board
