// The board's order: score, then correct bytes, then the earlier finish.
#pragma once

#include "board_row.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvel::board {

/** Which test of a name the ranking shows. */
enum class RankBy
{
    Latest, ///< its latest test: the one its source wrote last, as the results file holds it
    Best    ///< its best test, by the board's order
};

/** What the organiser narrows the board to; an empty field lets everything through. */
struct RowFilter
{
    /** "YYYY-MM-DD", inclusive, the local date; with either date set, undated lines are out. */
    std::string fromDate;
    std::string toDate; ///< the same, inclusive
    std::optional<int> sampleDigit;
    std::string nameContains; ///< UTF-8, found regardless of case and width (name_search.h)
    /** The tests of one contest round only (its id). */
    std::optional<std::string> roundId;
    /** The lines of one group of the round's roster only. */
    std::optional<std::string> group;
    /** Only the lines proven clean (provenClean). */
    bool verifiedOnly = false;
};

/**
 * Whether the line is what its log proves and nothing more is said of it: 已核对, with no flag
 * and no name shared with another PC.
 */
bool provenClean(const BoardRow& row);

/** True when `a` ranks before `b`: higher score, then more correct, then the earlier finish. */
bool ranksBefore(const BoardRow& a, const BoardRow& b);

/** The rows the filter lets through. */
std::vector<BoardRow> filtered(const std::vector<BoardRow>& rows, const RowFilter& filter);

/**
 * One line per name and source (a name in several sources keeps a line for each), in the
 * board's order. Voided tests take no part: they are listed by history() only.
 */
std::vector<BoardRow> ranking(std::vector<BoardRow> rows, RankBy by);

/** Every test, in the board's order. */
std::vector<BoardRow> history(std::vector<BoardRow> rows);

/** The place of each line of an ordered list: equal lines share a place, as in 1, 2, 2, 4. */
std::vector<int> places(const std::vector<BoardRow>& ordered);

// The same as places in `rows`, for a board that orders its lines without copying them.

/** Where in `rows` the rows are that the filter lets through, in the order read. */
std::vector<std::size_t> filteredRows(const std::vector<BoardRow>& rows, const RowFilter& filter);
/** Of the rows at `kept`, one per name and source, voided tests left out, in the board's order. */
std::vector<std::size_t> rankingOrder(const std::vector<BoardRow>& rows,
                                      const std::vector<std::size_t>& kept, RankBy by);
/**
 * The rows at `at` in the board's order; a Note.ini line its PC's history lacks comes after the
 * checked lines of its typist on that PC.
 */
std::vector<std::size_t> historyOrder(const std::vector<BoardRow>& rows,
                                      std::vector<std::size_t> at);
/** The place of each of the rows at `order`, which is in the board's order. */
std::vector<int> places(const std::vector<BoardRow>& rows, const std::vector<std::size_t>& order);

} // namespace quarvel::board
