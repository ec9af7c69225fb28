// The board's lines in the order shown, as an export takes them, without copies.
#pragma once

#include "board_row.h"

#include <cstddef>
#include <vector>

namespace quarvel::board {

/**
 * Lines in the board's order: a list of their own, or places in the rows the board read, so
 * that exporting 100,000 lines copies none of them. The rows (and the places) must outlive it.
 */
class BoardLines
{
public:
    /** A list already in the board's order; implicit, so that any such list is lines too. */
    BoardLines(const std::vector<BoardRow>& lines) : m_rows(&lines) {}
    BoardLines(const std::vector<BoardRow>& rows, const std::vector<std::size_t>& order)
        : m_rows(&rows), m_order(&order)
    {
    }

    std::size_t size() const { return m_order ? m_order->size() : m_rows->size(); }
    const BoardRow& operator[](std::size_t i) const
    {
        return (*m_rows)[m_order ? (*m_order)[i] : i];
    }

private:
    const std::vector<BoardRow>* m_rows;
    const std::vector<std::size_t>* m_order = nullptr;
};

} // namespace quarvel::board
