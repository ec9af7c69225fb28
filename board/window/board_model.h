// The board's lines for a table view: no widget per line, cells made as they are shown.
#pragma once

#include "board/board_lines.h"
#include "board/board_table.h"

#include <QAbstractTableModel>

#include <vector>

namespace quarvel::board {

class BoardModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    /** Shows the lines, in the board's order, each with its place. */
    void setLines(std::vector<BoardRow> ordered);
    /**
     * Shows the rows at `order` (in the board's order) without copying them: `rows` must stay
     * as it is until the next setLines.
     */
    void setLines(const std::vector<BoardRow>& rows, std::vector<std::size_t> order);

    /** The lines in the order shown now (after a sort by a column): what an export takes. */
    BoardLines lines() const { return {*m_rows, m_order}; }
    const std::vector<int>& places() const { return m_places; }
    const BoardRow& line(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<BoardRow> m_owned; ///< the lines given by value, when they were
    const std::vector<BoardRow>* m_rows = &m_owned;
    std::vector<std::size_t> m_order; ///< the lines shown, as places in *m_rows
    std::vector<int> m_places;     ///< each line's place in the board's order, kept through sorts
    int m_columns = kBoardColumns; ///< the key figures' too where a line has any
};

} // namespace quarvel::board
