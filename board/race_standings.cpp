// A report replaces its seat's figures; the places are one sort of the seats, made at most once
// a second by the view, never once per report.
#include "race_standings.h"

#include "finish_order.h"

#include "core/character_count.h"
#include "core/keystroke_log_reader.h"
#include "core/reported_test_fields.h"
#include "core/round_progress_fields.h"

#include <algorithm>
#include <array>
#include <map>

namespace quarvel::board {
namespace {

using S = RaceSeat;

/**
 * The figures a seat takes from its reports (core/round_progress_fields.h) and from its result
 * (core/reported_test_fields.h), under their columns there: a figure more that both carry comes
 * across once it is a member here and a line.
 */
constexpr std::array kSeatFields{
    core::field<&S::startedAtMs>("started_at_ms", core::FieldType::Integer),
    core::field<&S::latenessMs>("lateness_ms", core::FieldType::Integer),
    core::field<&S::sentAtMs>("sent_at_ms", core::FieldType::Integer),
    core::field<&S::typed>("typed_bytes", core::FieldType::Integer),
    core::field<&S::correct>("correct_bytes", core::FieldType::Integer),
    core::field<&S::wrong>("wrong_bytes", core::FieldType::Integer),
    core::field<&S::finishedUtc>("finished_utc", core::FieldType::Text),
    core::field<&S::speed>("speed", core::FieldType::Real),
};

} // namespace

SeatMark markOf(const RaceSeat& seat, std::int64_t nowMs)
{
    if (seat.finished)
        return SeatMark::Finished;
    if (!seat.started)
        return SeatMark::NotStarted;
    return nowMs - seat.sentAtMs > kSilentAfterMs ? SeatMark::Silent : SeatMark::Typing;
}

SeatFigures figuresOf(const SeatReport& report, const core::AnsiString* sample)
{
    if (!sample)
        return {};
    // No log, or one that does not replay, shows nothing typed, whatever figures came with it.
    SeatFigures none;
    none.replayed = core::Score{};
    if (report.keystrokeLog.empty())
        return none;
    try {
        const core::AnsiString text = core::replayKeystrokeLog(report.keystrokeLog);
        return {core::countCharacters(*sample, text).correct, core::scoreTyping(*sample, text)};
    } catch (const core::KeystrokeLogError&) {
        return none;
    }
}

RaceStandings::RaceStandings(const std::vector<RosterLine>& roster, int minutes)
    : m_minutes(minutes)
{
    for (const RosterLine& line : roster) {
        RaceSeat& seat = m_seats[seatAt(line.seat)];
        seat.name = line.name;
        seat.group = line.group;
        m_named.insert(line.seat);
    }
}

std::size_t RaceStandings::seatAt(const std::string& seat)
{
    const auto [it, isNew] = m_index.try_emplace(seat, m_seats.size());
    if (isNew) {
        m_seats.emplace_back();
        m_seats.back().seat = seat;
    }
    return it->second;
}

std::optional<std::size_t> RaceStandings::indexOf(const std::string& seat) const
{
    const auto it = m_index.find(seat);
    return it == m_index.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::size_t> RaceStandings::take(const SeatReport& report, const SeatFigures& figures)
{
    const std::size_t at = seatAt(report.seat);
    RaceSeat& seat = m_seats[at];
    if (seat.finished || (seat.started && report.sentAtMs <= seat.sentAtMs))
        return std::nullopt;
    // A round without a roster knows its typists only from what their seats say.
    if (!report.name.empty() && !m_named.count(report.seat))
        seat.name = report.name;
    seat.started = report.startedAtMs > 0 || report.sentAtMs > 0;
    static const auto fromReport =
        core::sharedFields<core::RoundProgress, RaceSeat>(core::kRoundProgressFields, kSeatFields);
    core::copyFields<core::RoundProgress, RaceSeat>(fromReport, report, seat);
    if (figures.replayed) {
        seat.typed = figures.replayed->typed;
        seat.correct = figures.replayed->correct;
        seat.wrong = figures.replayed->wrong;
    }
    // Over the minutes run so far: a speed that the finish's full minutes then carry on.
    const std::int64_t ranMs =
        std::min(report.sentAtMs - report.startedAtMs, std::int64_t{m_minutes} * 60000);
    seat.speed.reset();
    if (figures.correctCharacters && ranMs > 0)
        seat.speed =
            static_cast<double>(*figures.correctCharacters) * 60000.0 / static_cast<double>(ranMs);
    return at;
}

std::size_t RaceStandings::finish(const std::string& seat, const core::ReportedTest& result)
{
    const std::size_t at = seatAt(seat);
    RaceSeat& line = m_seats[at];
    if (!m_named.count(seat) && !result.name.empty()) {
        line.name = result.name;
        m_named.insert(seat);
    }
    // A test voided (作废) is no result of the round: the seat has not finished by it.
    if (result.status == "discarded")
        return at;
    line.started = true;
    line.finished = true;
    static const auto fromResult =
        core::sharedFields<core::ReportedTest, RaceSeat>(core::reportedTestFields(), kSeatFields);
    core::copyFields<core::ReportedTest, RaceSeat>(fromResult, result, line);
    line.typed = core::typedOf(result.score, result.wrong);
    if (result.startLatenessMs > 0)
        line.latenessMs = result.startLatenessMs;
    return at;
}

void RaceStandings::rank()
{
    std::vector<std::size_t> order;
    order.reserve(m_seats.size());
    for (std::size_t i = 0; i < m_seats.size(); ++i) {
        m_seats[i].place = m_seats[i].groupPlace = 0;
        if (m_seats[i].started)
            order.push_back(i);
    }
    const auto before = [this](std::size_t a, std::size_t b) {
        const RaceSeat& x = m_seats[a];
        const RaceSeat& y = m_seats[b];
        if (x.score() != y.score())
            return x.score() > y.score();
        if (x.correct != y.correct)
            return x.correct > y.correct;
        return finishesBefore(x.finishedUtc, y.finishedUtc);
    };
    std::stable_sort(order.begin(), order.end(), before);
    // Equal seats share a place, by the board's own rule (finish_order.h): 1, 2, 2, 4.
    std::map<std::string, std::pair<int, std::size_t>> groups; // counted, last seat ranked
    for (std::size_t n = 0; n < order.size(); ++n) {
        RaceSeat& seat = m_seats[order[n]];
        seat.place = n > 0 && !before(order[n - 1], order[n]) ? m_seats[order[n - 1]].place
                                                              : static_cast<int>(n + 1);
        auto [it, isNew] = groups.try_emplace(seat.group, 0, order[n]);
        auto& [counted, last] = it->second;
        ++counted;
        seat.groupPlace = !isNew && !before(last, order[n]) ? m_seats[last].groupPlace : counted;
        last = order[n];
    }
}

} // namespace quarvel::board
