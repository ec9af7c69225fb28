// The organiser's class list for a room without a hall: a CSV of names and their classes.
#pragma once

#include "board_row.h"

#include <map>
#include <string>
#include <vector>

namespace quarvel::board {

/** Each name (UTF-8) with its class (班级). */
using ClassList = std::map<std::string, std::string>;

/**
 * Reads `path`: one `姓名,班级` a line, UTF-8 (with or without its byte-order mark) or GBK;
 * blank lines and a first line of column titles (姓名,班级) are passed by. Throws
 * core::Exception with the file and the line at fault (a line without both fields, a name
 * listed twice) in the program's words; nothing of a bad file is used.
 */
ClassList readClassList(const std::string& path);

/** The lines in the order of their classes, each class in the ranking's order, and places. */
struct ClassRanking
{
    std::vector<BoardRow> lines;
    std::vector<int> places; ///< the place within the line's class
};

/**
 * Puts each line's class on it (a name not on the list gets "未分班") and ranks within each
 * class, the classes in the order of their names. `ranked` is in the board's order.
 */
ClassRanking rankedByClass(std::vector<BoardRow> ranked, const ClassList& classes);

/**
 * Ranks within each group the lines already carry (a round's roster groups), the groups in the
 * order of their names; a line of no group stands in "未分组". `ranked` is in the board's order.
 */
ClassRanking rankedByGroup(std::vector<BoardRow> ranked);

/**
 * The ranking with its group's column (班级, or 组别 for a round's roster groups) before the
 * board's columns, as a CSV (UTF-8 with its mark, or GBK).
 */
std::string classRankingCsv(const ClassRanking& ranking, bool gbk,
                            const std::string& groupTitle = "班级");

} // namespace quarvel::board
