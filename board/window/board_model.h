// The board's lines for a table view: no widget per line, cells made as they are shown.
#pragma once

#include "board/board_row.h"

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

    /** The lines in the order shown now (after a sort by a column): what an export takes. */
    const std::vector<BoardRow>& lines() const { return m_lines; }
    const std::vector<int>& places() const { return m_places; }
    const BoardRow& line(int row) const { return m_lines.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<BoardRow> m_lines;
    std::vector<int> m_places; ///< each line's place in the board's order, kept through sorts
};

} // namespace quarvel::board
