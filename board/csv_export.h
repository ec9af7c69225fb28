// The board's current view as CSV, for spreadsheet programs.
#pragma once

#include "board_lines.h"
#include "work_progress.h"

#include <string>
#include <vector>

namespace quarvel::board {

enum class CsvEncoding
{
    Utf8WithMark, ///< UTF-8 after a byte-order mark, so that spreadsheets show the Chinese
    Gbk           ///< code page 936, for programs that read nothing else
};

/**
 * The lines with their places (one for each line, as the board shows them) as CSV (RFC 4180:
 * CR LF, fields quoted where needed). `progress` counts the lines, and may stop the work.
 * A `title` (a contest round's, UTF-8) is a line of its own before the column titles; without
 * one the file starts with them, as it always has.
 */
std::string csvOf(const BoardLines& lines, const std::vector<int>& places, CsvEncoding encoding,
                  WorkProgress* progress = nullptr, const std::string& title = {});

} // namespace quarvel::board
