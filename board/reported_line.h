// A test as a line of the board: reported from outside (the contest hall), or from a history.
#pragma once

#include "board_row.h"
#include "core/finished_test.h"
#include "core/reported_test.h"

#include <string>

namespace quarvel::board {

/** The board's line for a reported test: the same figures, not yet flagged. */
BoardRow boardRowOf(core::ReportedTest test);

/**
 * The board's line for a test of the history at `historyPath`, as its figures were read, with
 * its sample's digest and its keystroke log where they were read; its curve is left behind
 * (the board reads one when a chart needs it).
 */
BoardRow boardRowOf(core::FinishedTest&& test, const std::string& historyPath);

} // namespace quarvel::board
