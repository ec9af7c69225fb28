// The board's current view as an Excel workbook.
#pragma once

#include "board_lines.h"
#include "class_list.h"
#include "work_progress.h"

#include <string>
#include <vector>

namespace quarvel::board {

/**
 * Writes the lines with their places to an XLSX file at `path` (whole or not at all): numbers
 * as numbers, the title row bold and frozen. Throws core::Exception when it cannot, and
 * WorkStopped (nothing written) when `progress` asks it to stop. A `title` (a contest round's,
 * UTF-8) names the sheet and the workbook; without one the sheet is 成绩榜, as it always was.
 */
void writeXlsx(const std::string& path, const BoardLines& lines, const std::vector<int>& places,
               WorkProgress* progress = nullptr, const std::string& title = {});

/**
 * The same for a ranking within groups (classes, a round's roster groups): a sheet for each
 * group, named by it, its lines placed within it.
 */
void writeGroupedXlsx(const std::string& path, const ClassRanking& ranking,
                      WorkProgress* progress = nullptr, const std::string& title = {});

/**
 * A sheet's name for `title`: what a workbook allows, at most 31 characters, none of : \ / ? * [ ]
 * and no apostrophe at either end, never the reserved "History"; 成绩榜 for a title that leaves
 * nothing.
 */
std::string sheetNameOf(const std::string& title);

} // namespace quarvel::board
