// The board's current view as an Excel workbook.
#pragma once

#include "board_lines.h"
#include "work_progress.h"

#include <string>
#include <vector>

namespace quarvel::board {

/**
 * Writes the lines with their places to an XLSX file at `path` (whole or not at all): numbers
 * as numbers, the title row bold and frozen. Throws core::Exception when it cannot, and
 * WorkStopped (nothing written) when `progress` asks it to stop.
 */
void writeXlsx(const std::string& path, const BoardLines& lines, const std::vector<int>& places,
               WorkProgress* progress = nullptr);

} // namespace quarvel::board
