// The board's columns and the text of each cell, the same on the screen and in every export.
#pragma once

#include "board_row.h"

#include <string>
#include <vector>

namespace quarvel::board {

/**
 * 名次, 姓名, 得分, 正确, 错误, 速度 (字/分), 正确率, 时长 (分钟), 范文, 完成时间 (its zone), 来源,
 * 备注
 */
const std::vector<std::string>& columnTitles();

/** Columns of text (姓名, 完成时间, 来源, 备注): the others hold numbers, a percentage included. */
bool isTextColumn(int column);

/** The cell of one line under column `column` of columnTitles(), UTF-8; `place` is its 名次. */
std::string cellOf(const BoardRow& row, int place, int column);

/** The title of the exports' last column: the finish as stored, UTC, for other programs. */
const std::string& machineTimeTitle();

/** Every cell of one line. */
std::vector<std::string> cellsOf(const BoardRow& row, int place);

} // namespace quarvel::board
