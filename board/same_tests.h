// A PC's results file and its history hold the same tests twice: each test is shown once.
#pragma once

#include "board_row.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace quarvel::board {

/**
 * The PC a line comes from: the folder of a Note.ini or History.db (the two side by side are
 * one PC's), or else the source itself (a file under another name, a hall's seat).
 */
std::string pcOf(const BoardRow& row);

/** pcOf for many lines, worked out once per source: a history's 100,000 lines share one. */
class PcNames
{
public:
    /** The PC of the line; valid while the line's source string stays where it is. */
    const std::string& of(const BoardRow& row);

private:
    std::unordered_map<std::string_view, std::string> m_pcs;
};

/**
 * Drops each results-file line that is a test of the same PC's history (same name,
 * score, correct, wrong and minutes): the typing program writes every test to both, and the
 * history's line says more. A line the history lacks stays, flagged (missingFromHistory): a
 * failed write leaves one, and so does a hand that raised a figure in Note.ini.
 */
void dropResultsLinesKeptInHistories(BoardData& data);

} // namespace quarvel::board
