// A contest round: one sample, one length and one start for every seat of a hall, kept on the
// hall's server. The organiser's board creates, ends and extends rounds; each PC watches for
// them, starts its test at the round's start and streams its progress while it runs.
#pragma once

#include "core/round_progress.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::hall {

class PgConnection;

/** One typist of a round's roster. Texts are UTF-8. */
struct RosterEntry
{
    std::string seat;
    std::string name;
    std::string group; ///< a class or a team; empty when the roster has none

    bool operator==(const RosterEntry&) const = default;
};

/** What the organiser asks for when creating a round. */
struct RoundPlan
{
    std::string title;       ///< UTF-8, 1 to kLongestRoundTitle characters
    std::string sampleName;  ///< the sample file's name, for the board (UTF-8)
    std::string sampleBytes; ///< the sample file's bytes, as the sample box reads a file
    int minutes = 0;         ///< 1 to core::kLongestTestMinutes
    /** When it starts, in milliseconds since 1970 UTC on the server's clock; none is now. */
    std::optional<std::int64_t> startsAtMs;
    std::vector<RosterEntry> roster; ///< empty: every seat of the hall, named as they type
};

inline constexpr std::size_t kLongestRoundTitle = 200;

/** A round as the server holds it; everything but its text, which a seat reads at the start. */
struct ContestRound
{
    std::string id; ///< a UUID
    std::string title;
    /** Both the organiser's only: a seat reads them empty, as they would name its coming text. */
    std::string sampleName;
    std::string sampleSha256; ///< of the sample file's bytes, as a finished test names its sample
    int minutes = 0;          ///< its length now, extensions included
    std::int64_t startsAtMs = 0;
    /** Set when the organiser ended it early: every test stops at this time. */
    std::optional<std::int64_t> endedAtMs;
    bool hasRoster = false;

    bool operator==(const ContestRound&) const = default;
};

/** One seat's latest progress in a round, as the board's race view shows it. */
struct SeatProgress : core::RoundProgress
{
    bool logLeftOut = false; ///< the log not sent: the report is no later than the time asked
};

// The organiser's side, on a connection of the organiser's login. Each throws HallError with
// a message in the program's language naming what is wrong.

/**
 * Creates the round and tells every listening seat; returns its id. Refuses an empty or long
 * title, a sample that is empty or larger than the sample box takes, minutes out of range, a
 * start in the past by more than a minute, and a roster naming a seat twice or a seat the hall
 * does not have.
 */
std::string createRound(PgConnection& organiser, const RoundPlan& plan);
/**
 * Ends a round now, also one that has not started yet (it is then cancelled); every PC's test
 * stops. True when the round had begun, false when it is cancelled before its start.
 */
bool endRound(PgConnection& organiser, const std::string& roundId);
/** Gives a round that has not ended `extraMinutes` more (every PC's test too). */
void extendRound(PgConnection& organiser, const std::string& roundId, int extraMinutes);
/**
 * A round's state at `nowMs` on the server's clock, as the organiser is told it everywhere:
 * 未开始, 进行中, 已结束, 提前结束, or 已取消 (ended before its start).
 */
const char* roundStateName(const ContestRound& round, std::int64_t nowMs);
/** Every round, the latest start first. */
std::vector<ContestRound> readRounds(PgConnection& organiser);
std::vector<RosterEntry> readRoster(PgConnection& organiser, const std::string& roundId);
/**
 * The latest progress of every seat that has started the round. With `logsAfterMs` (the
 * server's clock), a seat's log comes only with a report later than that, so that a board
 * following the race reads again only the logs that have moved since its last read.
 */
std::vector<SeatProgress> readProgress(PgConnection& organiser, const std::string& roundId,
                                       std::optional<std::int64_t> logsAfterMs = std::nullopt);
/** The round's sample file bytes as the organiser gave them; none for a round not there. */
std::optional<std::string> readRoundSample(PgConnection& organiser, const std::string& roundId);

/**
 * A roster from its CSV file (UTF-8, a byte-order mark allowed; a file that is no UTF-8 is
 * read as code page 936, as a Chinese Excel saves it): seat, name, group a line, the group
 * optional, fields in quotes as a spreadsheet writes them, blank lines left out, a first line
 * of headers ("座位,姓名,组别" or "seat,name,group") left out. Throws HallError naming the line
 * that is no roster line: no seat, no name, more than three fields, a seat twice.
 */
std::vector<RosterEntry> rosterFromCsv(const std::string& text);
/**
 * The roster of the file an organiser gave for a round: rosterFromCsv(), and refused as well
 * when it names no seat (an empty file, a header alone), which would open the round to every
 * seat of the hall.
 */
std::vector<RosterEntry> rosterOfGivenFile(const std::string& text);

// A seat's side, on a connection of the seat's own login.

/** The server's clock minus this PC's system clock, measured over a round trip (halved). */
struct ClockOffset
{
    std::int64_t offsetMs = 0;
    std::int64_t roundTripMs = 0;
};
ClockOffset measureClockOffset(PgConnection& seat);

/**
 * The round this seat takes part in now or next, among those without a roster or whose roster
 * names the seat: the running one (the earliest start when several run), else the next to
 * start, else one that ended (early or at its time) within the last minute, with its
 * endedAtMs, so that a PC running it learns of its end. With the seat's roster line, if any.
 */
struct SeatRound
{
    ContestRound round;
    std::optional<RosterEntry> mine;

    bool operator==(const SeatRound&) const = default;
};
std::optional<SeatRound> currentRound(PgConnection& seat);

/**
 * The round's sample file bytes; nullopt while the server's clock has not reached its start
 * (the server gives a seat no text earlier).
 */
std::optional<std::string> roundSample(PgConnection& seat, const std::string& roundId);

/** The server's answer to a seat asking for a round's text. */
struct SampleAnswer
{
    std::optional<std::string> sampleBytes; ///< none: not yet (or no such round for the seat)
    std::int64_t serverNowMs = 0;           ///< the server's clock as it answered
};
/**
 * roundSample() with the server's clock in the same answer, so that a PC a little early
 * knows how long to wait before it asks again.
 */
SampleAnswer askRoundSample(PgConnection& seat, const std::string& roundId);
/**
 * askRoundSample() as a PC asks at the start. With `hold`, asked at most kLongestStartHold
 * ahead of the start, the server answers at the start by its own clock: the question is
 * already there when the text may be given, so that a hall's PCs do not all ask in the same
 * moment. Without, it answers at once, as askRoundSample() does.
 */
SampleAnswer askRoundSampleAtStart(PgConnection& seat, const std::string& roundId, bool hold);
/** The longest the server holds a question for a round's text before its start. */
inline constexpr std::chrono::milliseconds kLongestStartHold{2000};

/**
 * Records this seat's start of the round, on the server's clock, with the typist's name as the
 * PC has it (UTF-8; shown where the round has no roster, and only shown).
 */
void recordRoundStart(PgConnection& seat, const std::string& roundId, std::int64_t startedAtMs,
                      const std::string& name);

/** Replaces this seat's progress in the round with the figures given. */
void reportProgress(PgConnection& seat, const std::string& roundId, const SeatProgress& progress);

/** The channel the server notifies on each round created, ended or extended (no payload). */
inline constexpr const char* kRoundChannel = "quarvel_round";
/** The channel the server notifies on each progress report and start (no payload). */
inline constexpr const char* kProgressChannel = "quarvel_progress";

} // namespace quarvel::hall
