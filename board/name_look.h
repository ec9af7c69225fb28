// A name as it looks: what a reader sees of it, and how it is shown so that nothing is hidden.
#pragma once

#include "board_row.h"

#include <deque>
#include <string>
#include <string_view>

namespace quarvel::board {

/**
 * The name (UTF-8) with each character that shows nothing itself written out as <U+202E>:
 * the characters the start of a test refuses (core/typist_name.h), which a name read from an
 * older history, a hand-made Note.ini or a hall row may still hold. A tab or a line end is
 * left to each view, which shows it blank.
 */
std::string visibleName(std::string_view utf8);

/**
 * What a reader sees of the name (UTF-8): its invisible characters gone and a right-to-left
 * override's run in the order it is shown, so that "\u202E三张" looks like 张三.
 */
std::string lookOfName(std::string_view utf8);

/** lookOfName for many lines: a name of plain characters is its own look, and is not copied. */
class NameLooks
{
public:
    /** The look of the line's name; valid while the line and this stay as they are. */
    std::string_view of(const BoardRow& row);

private:
    std::deque<std::string> m_made; ///< the looks that differ from their names
};

} // namespace quarvel::board
