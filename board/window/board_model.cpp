// Sorting moves the lines and their places together; 名次 stays the board's own.
// The lines stay where their owner keeps them: the model orders places in them, never copies.
#include "board_model.h"

#include "board/board_table.h"
#include "board/line_shade.h"
#include "board/ranking.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <numeric>

namespace quarvel::board {

// Takes the lines over and hands the other overload an order that counts 0, 1, 2 and so on, so
// they show as given. m_rows then points into this object, not at a caller's vector.
void BoardModel::setLines(std::vector<BoardRow> ordered)
{
    m_owned = std::move(ordered);
    std::vector<std::size_t> order(m_owned.size());
    std::iota(order.begin(), order.end(), 0);
    setLines(m_owned, std::move(order));
}

void BoardModel::setLines(const std::vector<BoardRow>& rows, std::vector<std::size_t> order)
{
    beginResetModel();
    // When the rows are m_owned itself, as in the overload above, clearing it would empty the very
    // lines about to be shown. Rows kept elsewhere make the earlier owned lines useless, so those
    // are dropped.
    if (&rows != &m_owned)
        m_owned.clear();
    m_rows = &rows;
    // Places are worked out before the order is moved away; the column count below reads m_order,
    // so it has to come after the move.
    m_places = board::places(rows, order);
    m_order = std::move(order);
    m_columns = columnsShown(BoardLines(rows, m_order));
    endResetModel();
}

// A row outside those shown throws std::out_of_range; a negative one turns into a huge index and
// throws too.
const BoardRow& BoardModel::line(int row) const
{
    return (*m_rows)[m_order.at(static_cast<std::size_t>(row))];
}

int BoardModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int BoardModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant BoardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const BoardRow& line = (*m_rows)[m_order[row]];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(cellOf(line, m_places[row], index.column()));
    case Qt::ToolTipRole:
        // The whole path of a source, and a remark too long for its column.
        if (index.column() == kSourceColumn)
            return QString::fromStdString(line.source);
        if (index.column() == kRemarkColumn || index.column() == kVerdictColumn ||
            index.column() == kFlagsColumn)
            return QString::fromStdString(cellOf(line, m_places[row], index.column()));
        return {};
    case Qt::TextAlignmentRole:
        return isTextColumn(index.column()) ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // A line that is not verified and clean stands out: red for one whose log gives other
        // figures, orange for a flag, grey for figures nothing proves.
        if (const auto colour = colourOf(shadeOf(line)))
            return QBrush(QColor(colour->red, colour->green, colour->blue));
        return {};
    default:
        return {};
    }
}

QVariant BoardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount())
        return {};
    return QString::fromStdString(columnTitles()[static_cast<std::size_t>(section)]);
}

void BoardModel::sort(int column, Qt::SortOrder order)
{
    std::vector<std::size_t> at(m_order.size());
    std::iota(at.begin(), at.end(), 0);
    // Numbers compare first, text second. A line without a figure in this column gets 0 and its
    // cell's text, so in ascending order it comes before positive figures.
    const auto key = [&](std::size_t i) -> std::pair<double, std::string> {
        const BoardRow& r = (*m_rows)[m_order[i]];
        if (column == kPlaceColumn)
            return {static_cast<double>(m_places[i]), {}};
        if (const std::optional<double> figure = figureOf(r, column))
            return {*figure, {}};
        return {0, cellOf(r, m_places[i], column)};
    };
    std::vector<std::pair<double, std::string>> keys;
    keys.reserve(at.size());
    for (std::size_t i = 0; i < at.size(); ++i)
        keys.push_back(key(i));
    // Descending swaps the operands instead of reversing the result, so lines with equal keys keep
    // the order they were shown in, whichever way the column is sorted.
    std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) {
        return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<std::size_t> orderNow;
    std::vector<int> placesNow;
    orderNow.reserve(at.size());
    placesNow.reserve(at.size());
    // Both lists take the same permutation: a line with place 3 that sorts to the top still shows
    // 3.
    for (const std::size_t i : at) {
        orderNow.push_back(m_order[i]);
        placesNow.push_back(m_places[i]);
    }
    m_order = std::move(orderNow);
    m_places = std::move(placesNow);
    // The selection and the current line follow their test to its new row.
    std::vector<int> rowNow(at.size());
    // Inverts the permutation: with at = {2, 0, 1}, rowNow becomes {1, 2, 0}, so the line that was
    // in row 0 is now in row 1.
    for (std::size_t now = 0; now < at.size(); ++now)
        rowNow[at[now]] = static_cast<int>(now);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << this->index(rowNow[static_cast<std::size_t>(index.row())], index.column());
    // Has to come between the two layout signals; without it, persistent indexes would keep their
    // old row numbers and point at other lines.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace quarvel::board
