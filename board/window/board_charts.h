// The board's charts: how one test went, and how one typist's tests went over time.
#pragma once

#include "board/board_row.h"

#include <vector>

class QWidget;

namespace quarvel::board {

/**
 * Bytes typed over the test's minutes, and bytes typed in each minute, from the history's
 * ten-second curve. Null when the line has no curve (a results file's line).
 */
QWidget* testChart(const BoardRow& test, QWidget* parent = nullptr);

/** Speed and accuracy over the typist's tests that carry them, oldest first. */
QWidget* typistChart(const std::vector<BoardRow>& tests, QWidget* parent = nullptr);

} // namespace quarvel::board
