// Fixed rows on a landscape page; each column a share of the width, long texts elided.
#include "table_pages.h"

#include "board/board_table.h"

#include <QFontMetrics>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace quarvel::board {
namespace {

/** Shares of the width: 名次 姓名 得分 正确 错误 速度 正确率 时长 范文 完成 来源 备注 核对 标记 */
constexpr int kColumnShares[] = {5, 12, 7, 7, 7, 9, 7, 8, 5, 17, 16, 12, 12, 12};

QFont tableFont(int points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

} // namespace

bool paintTablePages(QPagedPaintDevice& device, const QString& title, const BoardLines& lines,
                     const std::vector<int>& places, WorkProgress* progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QFont body = tableFont(8);
    const QFont heading = tableFont(8, true);
    const QFont titleFont = tableFont(12, true);
    const QRect page = painter.viewport();
    const int lineHeight = QFontMetrics(body, &device).height() * 5 / 4;
    const int titleHeight = QFontMetrics(titleFont, &device).height() * 3 / 2;
    const int top = titleHeight + lineHeight; // the title, then the column titles
    const int rowsPerPage = std::max(1, (page.height() - top - 2 * lineHeight) / lineHeight);
    const int pages =
        std::max<int>(1, static_cast<int>((lines.size() + rowsPerPage - 1) / rowsPerPage));

    std::vector<int> columnLeft;
    const int shares = std::accumulate(std::begin(kColumnShares), std::end(kColumnShares), 0);
    int left = 0;
    for (const int share : kColumnShares) {
        columnLeft.push_back(left);
        left += page.width() * share / shares;
    }
    columnLeft.push_back(page.width());
    // Texts repeat down a column (the minutes, the source, the remark): each is fitted once.
    std::vector<QHash<QString, QString>> fitted(columnLeft.size());
    const auto drawLine = [&](int y, const std::vector<std::string>& cells) {
        const QFontMetrics metrics(painter.font(), &device);
        const int baseline = y + (lineHeight + metrics.ascent() - metrics.descent()) / 2;
        for (std::size_t c = 0; c < cells.size() && c + 1 < columnLeft.size(); ++c) {
            if (cells[c].empty())
                continue;
            // A tab or a line end in a name would move the text over the next column.
            QString text = QString::fromStdString(cells[c]);
            for (QChar& ch : text)
                if (ch.category() == QChar::Other_Control)
                    ch = QLatin1Char(' ');
            QString shown = fitted[c].value(text);
            if (shown.isNull()) {
                const int width = columnLeft[c + 1] - columnLeft[c] - lineHeight / 4;
                shown = metrics.elidedText(text, Qt::ElideRight, width);
                if (fitted[c].size() >= 4096)
                    fitted[c].clear(); // a column of texts that never repeat
                fitted[c].insert(text, shown);
            }
            // A plain text run at its baseline: no layout of a text box for every cell. Numbers
            // stand at the right of their column, as on the screen.
            const int x =
                isTextColumn(static_cast<int>(c)) || y == titleHeight
                    ? columnLeft[c]
                    : columnLeft[c + 1] - lineHeight / 4 - metrics.horizontalAdvance(shown);
            painter.drawText(QPoint(x, baseline), shown);
        }
    };

    const std::vector<std::string>& titles = columnTitles();
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !device.newPage())
            return false;
        painter.setFont(titleFont);
        painter.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         title);
        painter.setFont(heading);
        drawLine(titleHeight, titles);
        painter.drawLine(0, top, page.width(), top);
        painter.setFont(body);
        const std::size_t first = static_cast<std::size_t>(p) * rowsPerPage;
        const std::size_t end = std::min(lines.size(), first + rowsPerPage);
        reached(progress, first);
        for (std::size_t r = first; r < end; ++r)
            drawLine(top + static_cast<int>(r - first) * lineHeight, cellsOf(lines[r], places[r]));
        painter.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight),
                         Qt::AlignCenter,
                         QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(pages));
    }
    return painter.end();
}

} // namespace quarvel::board
