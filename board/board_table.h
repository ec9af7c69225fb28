// The board's columns and the text of each cell, the same on the screen and in every export.
#pragma once

#include "board_row.h"

#include <string>
#include <vector>

namespace quarvel::board {

/** 名次, 姓名, 得分, 正确, 错误, 速度 (字/分), 正确率, 时长 (分钟), 范文, 完成时间, 来源, 备注 */
const std::vector<std::string>& columnTitles();

/** The cells of one line, UTF-8, under columnTitles(); `place` is its 名次. */
std::vector<std::string> cellsOf(const BoardRow& row, int place);

} // namespace quarvel::board
