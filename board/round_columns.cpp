// The round's own columns of an export.
#include "round_columns.h"

#include <cstdio>

namespace quarvel::board {

std::vector<std::string> roundColumnTitles()
{
    return {"组别", "迟到 (秒)"};
}

RoundCells roundCellsOf(const BoardRow& row)
{
    RoundCells cells;
    cells.group = row.group;
    cells.lateSeconds = static_cast<double>(row.startLatenessMs / 100) / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", cells.lateSeconds);
    cells.lateText = text;
    return cells;
}

} // namespace quarvel::board
