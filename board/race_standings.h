// A running round's standings: every seat with its typist, its latest figures and its places.
#pragma once

#include "seat_report.h"

#include "core/ansi_text.h"
#include "core/live_scoring.h"
#include "core/reported_test.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quarvel::board {

/** How a seat stands in the round now. */
enum class SeatMark
{
    NotStarted, ///< no report has come: 未开始
    Typing,     ///< reporting as it should: 进行中
    Silent,     ///< started, then nothing for more than kSilentAfterMs: 失去联系
    Finished    ///< its result has come: 已完成
};

/** One seat of the standings, its figures as the latest report or its result gave them. */
struct RaceSeat
{
    std::string seat;
    /** From the roster, or the result's name, or until the result the name its start gave; UTF-8 */
    std::string name;
    std::string group; ///< from the roster
    bool started = false;
    bool finished = false;
    std::int64_t startedAtMs = 0;
    std::int64_t latenessMs = 0;
    std::int64_t sentAtMs = 0; ///< the latest report's time on the server's clock
    std::string finishedUtc;   ///< its result's finish, ISO 8601 UTC; empty while it types
    std::int64_t typed = 0;
    std::int64_t correct = 0;
    std::int64_t wrong = 0;
    /** Correct characters a minute; none while the sample or the log is not at hand. */
    std::optional<double> speed;
    int place = 0;      ///< in the round, 0 until the seat has a figure to rank by
    int groupPlace = 0; ///< the same within its group

    /** As the test scores. */
    std::int64_t score() const { return core::scoreOf(typed, wrong); }
};

/** The seat's mark at `nowMs` on the server's clock. */
SeatMark markOf(const RaceSeat& seat, std::int64_t nowMs);

/** The correct characters of a report, from a replay of its log against the sample. */
struct SeatFigures
{
    std::optional<std::int64_t> correctCharacters; ///< none without a sample or a readable log
    /**
     * The bytes typed, correct and wrong that the log replays to against the sample, shown in
     * place of those the seat wrote beside it (an empty or unreadable log replays to none typed);
     * none without a sample.
     */
    std::optional<core::Score> replayed;
};

/**
 * Replays the report's log and counts its correct characters and scores it against `sample`
 * (none when unknown): the costly part of a report, done beside the window before the
 * standings take it. A seat's figures are its own word; its log's replay is what it typed.
 */
SeatFigures figuresOf(const SeatReport& report, const core::AnsiString* sample);

/**
 * The seats of one round. With a roster its seats stand in its order from the start; without,
 * each seat joins as its first report comes. Taking a report touches its seat only; the places
 * are worked out when asked, so that a hall's reports never cost a pass over every seat each.
 */
class RaceStandings
{
public:
    RaceStandings(const std::vector<RosterLine>& roster, int minutes);

    /** The round's minutes now, extensions included: the speed counts at most these. */
    void setMinutes(int minutes) { m_minutes = minutes; }

    /**
     * Takes a seat's report; the seat's index, or none when it changes nothing (a report seen
     * already, or one after the seat's result).
     */
    std::optional<std::size_t> take(const SeatReport& report, const SeatFigures& figures);
    /** Takes a seat's final result (a voided one finishes nothing); its index. */
    std::size_t finish(const std::string& seat, const core::ReportedTest& result);

    /** Sets every seat's places: by score, then correct bytes, then the earlier finish. */
    void rank();

    const std::vector<RaceSeat>& seats() const { return m_seats; }
    std::optional<std::size_t> indexOf(const std::string& seat) const;

private:
    std::size_t seatAt(const std::string& seat);

    std::vector<RaceSeat> m_seats;
    std::unordered_map<std::string, std::size_t> m_index;
    /** The seats named by the roster or a result: a start's name stands only until then. */
    std::unordered_set<std::string> m_named;
    int m_minutes;
};

} // namespace quarvel::board
