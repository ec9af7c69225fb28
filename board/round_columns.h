// What a contest round's exports add after the board's columns: the typist's group in the
// round's roster and how late the test began, as the server stamped it.
#pragma once

#include "board_row.h"
#include "board_table.h"

#include <string>
#include <vector>

namespace quarvel::board {

/**
 * Where a round's columns stand in an export of `shown` board columns (columnsShown): after
 * them and the stored finish.
 */
constexpr int roundGroupExportColumn(int shown)
{
    return shown + 1;
}
constexpr int roundLateExportColumn(int shown)
{
    return shown + 2;
}

/** 组别, 迟到 (秒): after every other column, so that a program reading by place finds its own. */
std::vector<std::string> roundColumnTitles();

/** The group, and the lateness in seconds to one decimal (a number). */
struct RoundCells
{
    std::string group;
    double lateSeconds = 0;
    std::string lateText; ///< lateSeconds as the CSV writes it
};
RoundCells roundCellsOf(const BoardRow& row);

} // namespace quarvel::board
