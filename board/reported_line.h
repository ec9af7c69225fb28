// A test reported from outside (the contest hall) as a line of the board.
#pragma once

#include "board_row.h"
#include "core/reported_test.h"

namespace quarvel::board {

/** The board's line for a reported test: the same figures, not yet flagged. */
BoardRow boardRowOf(core::ReportedTest test);

} // namespace quarvel::board
