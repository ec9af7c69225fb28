// The board's current view as a PDF file.
#pragma once

#include "board/board_lines.h"
#include "board/work_progress.h"
#include "table_pages.h"

#include <QString>

#include <string>
#include <vector>

namespace quarvel::board {

/** Writes the table's pages to a PDF at `path` (A4 landscape), whole or not at all. */
void writePdf(const std::string& path, const QString& title, const BoardLines& lines,
              const std::vector<int>& places, WorkProgress* progress = nullptr,
              const PageGroups& groups = {});

} // namespace quarvel::board
