// Sorting and picking one test per name; everything else is the rows as read.
#include "ranking.h"

#include "finish_order.h"
#include "local_time.h"
#include "name_search.h"
#include "same_tests.h"
#include "typing_flags.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

namespace quarvel::board {
namespace {

bool finishesEarlier(const BoardRow& a, const BoardRow& b)
{
    return finishesBefore(a.finishedUtc, b.finishedUtc);
}

/** A test the typist voided (作废) when it was offered again after breaking off. */
constexpr std::string_view kDiscarded = "discarded";

bool sameRank(const BoardRow& a, const BoardRow& b)
{
    return a.score == b.score && a.correct == b.correct && a.finishedUtc == b.finishedUtc;
}

/**
 * Moves each Note.ini line that its PC's history lacks to just after the last checked line of
 * its typist on that PC: figures written by hand never stand above what the log proves of the
 * same typist. Everything else keeps its place in the board's order.
 */
void belowItsTypistsCheckedLines(const std::vector<BoardRow>& rows, std::vector<std::size_t>& at)
{
    const auto flagged = [&](std::size_t i) { return rows[i].verdict.flags.missingFromHistory; };
    if (std::none_of(at.begin(), at.end(), flagged))
        return;
    PcNames pcs;
    using Typist = std::pair<std::string_view, std::string_view>; // the PC, the name
    std::map<Typist, std::size_t> lastChecked;                    // where in `at`
    for (std::size_t n = 0; n < at.size(); ++n)
        if (const BoardRow& row = rows[at[n]]; row.verdict.kind != VerdictKind::Unverifiable)
            lastChecked[{pcs.of(row), row.name}] = n;
    std::multimap<std::size_t, std::size_t> moved; // after which place in `at`, the row
    std::vector<std::size_t> order;
    order.reserve(at.size());
    for (std::size_t n = 0; n < at.size(); ++n) {
        const BoardRow& row = rows[at[n]];
        if (flagged(at[n])) {
            const auto checked = lastChecked.find({pcs.of(row), row.name});
            if (checked != lastChecked.end() && checked->second > n) {
                moved.emplace(checked->second, at[n]);
                continue;
            }
        }
        order.push_back(at[n]);
        const auto [from, to] = moved.equal_range(n);
        for (auto m = from; m != to; ++m)
            order.push_back(m->second);
    }
    at = std::move(order);
}

} // namespace

bool ranksBefore(const BoardRow& a, const BoardRow& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (a.correct != b.correct)
        return a.correct > b.correct;
    return finishesEarlier(a, b);
}

bool provenClean(const BoardRow& row)
{
    return row.verdict.kind == VerdictKind::Verified && !row.inSeveralSources &&
           flagsText(row.verdict.flags).empty();
}

std::vector<std::size_t> filteredRows(const std::vector<BoardRow>& rows, const RowFilter& filter)
{
    // Local days as ranges of stored UTC times: the texts compare as the times do.
    const std::optional<std::string> from =
        filter.fromDate.empty() ? std::nullopt : utcStartOfLocalDay(filter.fromDate);
    const std::optional<std::string> until =
        filter.toDate.empty() ? std::nullopt : utcStartOfLocalDay(filter.toDate, 1);
    const bool anyDate = from || until;
    const std::u32string part = searchForm(filter.nameContains);
    std::vector<std::size_t> kept;
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BoardRow& row = rows[i];
        if (anyDate && row.finishedUtc.empty())
            continue; // a results file's line has no date to be within the range
        if (from && row.finishedUtc < *from)
            continue;
        if (until && row.finishedUtc >= *until)
            continue;
        if (filter.sampleDigit && row.sampleDigit != *filter.sampleDigit)
            continue;
        if (filter.roundId && row.roundId != *filter.roundId)
            continue;
        if (filter.group && row.group != *filter.group)
            continue;
        if (!nameHolds(row.name, part))
            continue;
        if (filter.verifiedOnly && !provenClean(row))
            continue;
        kept.push_back(i);
    }
    return kept;
}

std::vector<std::size_t> rankingOrder(const std::vector<BoardRow>& rows,
                                      const std::vector<std::size_t>& kept, RankBy by)
{
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> chosen;
    for (const std::size_t i : kept) {
        const BoardRow& row = rows[i];
        if (row.status == kDiscarded)
            continue; // voided by the typist: listed among every test, never ranked
        const auto [held, isNew] = chosen.try_emplace({row.name, row.source}, i);
        if (isNew)
            continue;
        // The latest is the one written last (a source is read in the order it was written):
        // a clock set back must not make an older test the latest.
        if (by == RankBy::Latest || ranksBefore(row, rows[held->second]))
            held->second = i;
    }
    std::vector<std::size_t> at;
    at.reserve(chosen.size());
    for (const auto& [key, i] : chosen)
        at.push_back(i);
    std::sort(at.begin(), at.end()); // the order read, before the board's order
    return historyOrder(rows, std::move(at));
}

std::vector<std::size_t> historyOrder(const std::vector<BoardRow>& rows,
                                      std::vector<std::size_t> at)
{
    std::stable_sort(at.begin(), at.end(),
                     [&](std::size_t a, std::size_t b) { return ranksBefore(rows[a], rows[b]); });
    belowItsTypistsCheckedLines(rows, at);
    return at;
}

std::vector<int> places(const std::vector<BoardRow>& rows, const std::vector<std::size_t>& order)
{
    std::vector<int> result(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        result[i] = i > 0 && sameRank(rows[order[i]], rows[order[i - 1]]) ? result[i - 1]
                                                                          : static_cast<int>(i + 1);
    return result;
}

namespace {

std::vector<std::size_t> everyRow(std::size_t count)
{
    std::vector<std::size_t> at(count);
    for (std::size_t i = 0; i < count; ++i)
        at[i] = i;
    return at;
}

/** The rows at the given places, in that order; the rows are moved, not copied. */
std::vector<BoardRow> taken(std::vector<BoardRow>& rows, const std::vector<std::size_t>& at)
{
    std::vector<BoardRow> lines;
    lines.reserve(at.size());
    for (const std::size_t i : at)
        lines.push_back(std::move(rows[i]));
    return lines;
}

} // namespace

std::vector<BoardRow> filtered(const std::vector<BoardRow>& rows, const RowFilter& filter)
{
    std::vector<BoardRow> kept;
    for (const std::size_t i : filteredRows(rows, filter))
        kept.push_back(rows[i]);
    return kept;
}

std::vector<BoardRow> ranking(std::vector<BoardRow> rows, RankBy by)
{
    return taken(rows, rankingOrder(rows, everyRow(rows.size()), by));
}

std::vector<BoardRow> history(std::vector<BoardRow> rows)
{
    return taken(rows, historyOrder(rows, everyRow(rows.size())));
}

std::vector<int> places(const std::vector<BoardRow>& ordered)
{
    return places(ordered, everyRow(ordered.size()));
}

} // namespace quarvel::board
