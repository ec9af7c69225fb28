// Sorting and picking one test per name; everything else is the rows as read.
#include "ranking.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace quarvel::board {
namespace {

/** A line without a finish time (a results file's) sorts after those with one. */
bool finishesEarlier(const BoardRow& a, const BoardRow& b)
{
    if (a.finishedUtc.empty() || b.finishedUtc.empty())
        return !a.finishedUtc.empty() && b.finishedUtc.empty();
    return a.finishedUtc < b.finishedUtc;
}

bool sameRank(const BoardRow& a, const BoardRow& b)
{
    return a.score == b.score && a.correct == b.correct && a.finishedUtc == b.finishedUtc;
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

std::vector<BoardRow> filtered(const std::vector<BoardRow>& rows, const RowFilter& filter)
{
    std::vector<BoardRow> kept;
    for (const BoardRow& row : rows) {
        const std::string date = row.finishedUtc.substr(0, 10);
        if (!date.empty() && !filter.fromDate.empty() && date < filter.fromDate)
            continue;
        if (!date.empty() && !filter.toDate.empty() && date > filter.toDate)
            continue;
        if (filter.sampleDigit && row.sampleDigit != *filter.sampleDigit)
            continue;
        if (!filter.nameContains.empty() && row.name.find(filter.nameContains) == std::string::npos)
            continue;
        kept.push_back(row);
    }
    return kept;
}

std::vector<BoardRow> ranking(const std::vector<BoardRow>& rows, RankBy by)
{
    std::map<std::pair<std::string, std::string>, const BoardRow*> chosen;
    for (const BoardRow& row : rows) {
        const BoardRow*& kept = chosen[{row.name, row.source}];
        if (!kept)
            kept = &row;
        else if (by == RankBy::Best ? ranksBefore(row, *kept)
                                    : !finishesEarlier(row, *kept))
            kept = &row; // the latest finish; among equals, the one read last
    }
    std::vector<BoardRow> lines;
    lines.reserve(chosen.size());
    for (const auto& [key, row] : chosen)
        lines.push_back(*row);
    std::stable_sort(lines.begin(), lines.end(), ranksBefore);
    return lines;
}

std::vector<BoardRow> history(const std::vector<BoardRow>& rows)
{
    std::vector<BoardRow> lines = rows;
    std::stable_sort(lines.begin(), lines.end(), ranksBefore);
    return lines;
}

std::vector<int> places(const std::vector<BoardRow>& ordered)
{
    std::vector<int> result(ordered.size());
    for (std::size_t i = 0; i < ordered.size(); ++i)
        result[i] = i > 0 && sameRank(ordered[i], ordered[i - 1]) ? result[i - 1]
                                                                 : static_cast<int>(i + 1);
    return result;
}

} // namespace quarvel::board
