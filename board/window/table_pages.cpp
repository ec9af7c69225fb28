// Rows on a landscape page as tall as their cells; each column a share of the width, a text
// too long for it wrapped onto more lines, never cut.
#include "table_pages.h"

#include "board/board_table.h"
#include "board/line_shade.h"
#include "pdf_pages.h"

#include <QFontMetrics>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace quarvel::board {
namespace {

/**
 * Shares of the width: 名次 姓名 得分 正确 错误 速度 正确率 时长 范文 完成 来源 备注 核对 标记
 * 见证, then 击键 码长 回改 退格 键准 where they are shown.
 */
constexpr int kColumnShares[] = {5, 12, 6, 6, 5, 7, 6, 5, 4, 15, 13, 13, 24, 24, 8, 5, 5, 5, 5, 5};
static_assert(std::size(kColumnShares) == kAllColumns);

/**
 * The text in lines no wider than `width`: broken where a line may break (after a comma, a
 * space, between Chinese characters), anywhere in a run too long for a line.
 */
QStringList wrapped(const QString& text, const QFont& font, QPaintDevice* device, int width)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace

bool paintTablePages(QPagedPaintDevice& device, const QString& title, const BoardLines& lines,
                     const std::vector<int>& places, WorkProgress* progress,
                     const PageGroups& groups)
{
    // A wall's ranking of a round or of classes says each line's group, first of all.
    bool withGroup = false;
    for (std::size_t r = 0; r < lines.size() && !withGroup; ++r)
        withGroup = !lines[r].group.empty();
    const auto rowCells = [&](std::size_t r) {
        std::vector<std::string> cells = cellsOf(lines[r], places[r]);
        if (withGroup)
            cells.insert(cells.begin(), lines[r].group);
        return cells;
    };
    const auto textColumn = [&](int c) {
        return withGroup ? c == 0 || isTextColumn(c - 1) : isTextColumn(c);
    };
    const auto groupStarts = [&](std::size_t r) {
        return groups.pagePerGroup && r > 0 && lines[r].group != lines[r - 1].group;
    };
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QFont body = paperFont(8);
    const QFont heading = paperFont(8, true);
    const QFont titleFont = paperFont(12, true);
    const QRect page = painter.viewport();
    const int lineHeight = QFontMetrics(body, &device).height() * 5 / 4;
    const int textHeight = QFontMetrics(body, &device).height();
    const int titleHeight = QFontMetrics(titleFont, &device).height() * 3 / 2;
    const int footer = 2 * lineHeight;
    // A number stands this far from the text of the column after it: a quarter of a line had
    // pdftotext read the place and a one-character name as one word ("1甲").
    const int numberGap = std::max(
        lineHeight / 4, QFontMetrics(body, &device).horizontalAdvance(QStringLiteral("0")));

    std::vector<int> columnLeft;
    std::vector<int> columnShares(std::begin(kColumnShares),
                                  std::begin(kColumnShares) + columnsShown(lines));
    if (withGroup)
        columnShares.insert(columnShares.begin(), 7);
    const int shares = std::accumulate(columnShares.begin(), columnShares.end(), 0);
    int left = 0;
    for (const int share : columnShares) {
        columnLeft.push_back(left);
        left += page.width() * share / shares;
    }
    columnLeft.push_back(page.width());
    // Texts repeat down a column (the minutes, the source, the verdict): each is wrapped once.
    std::vector<QHash<QString, QStringList>> fitted(columnLeft.size());
    const auto cellLines = [&](std::size_t c, const std::string& cell, const QFont& font,
                               bool isHeading) {
        // A tab or a line end in a name would move the text over the next column.
        QString text = QString::fromStdString(cell);
        for (QChar& ch : text)
            if (ch.category() == QChar::Other_Control)
                ch = QLatin1Char(' ');
        const auto known = fitted[c].constFind(text);
        if (known != fitted[c].cend())
            return *known;
        const int width =
            columnLeft[c + 1] - columnLeft[c] -
            (textColumn(static_cast<int>(c)) || isHeading ? lineHeight / 4 : numberGap);
        const QFontMetrics metrics(font, &device);
        QStringList shown = metrics.horizontalAdvance(text) <= width
                                ? QStringList{text}
                                : wrapped(text, font, &device, width);
        if (fitted[c].size() >= 4096)
            fitted[c].clear(); // a column of texts that never repeat
        fitted[c].insert(text, shown);
        return shown;
    };
    // The cells of a line as they are drawn, and the height they need: as many text lines as
    // its tallest cell.
    struct Laid
    {
        std::vector<QStringList> cells;
        int height = 0;
    };
    const auto lay = [&](const std::vector<std::string>& cells, const QFont& font,
                         bool isHeading = false) {
        Laid laid;
        laid.cells.reserve(cells.size());
        qsizetype tallest = 1;
        for (std::size_t c = 0; c < cells.size() && c + 1 < columnLeft.size(); ++c) {
            laid.cells.push_back(cells[c].empty() ? QStringList{}
                                                  : cellLines(c, cells[c], font, isHeading));
            tallest = std::max(tallest, laid.cells.back().size());
        }
        laid.height = lineHeight + static_cast<int>(tallest - 1) * textHeight;
        return laid;
    };
    const auto drawLine = [&](int y, const Laid& laid, bool isHeading) {
        const QFontMetrics metrics(painter.font(), &device);
        const int firstBaseline = y + (lineHeight + metrics.ascent() - metrics.descent()) / 2;
        for (std::size_t c = 0; c < laid.cells.size(); ++c) {
            for (qsizetype n = 0; n < laid.cells[c].size(); ++n) {
                const QString& shown = laid.cells[c][n];
                // A plain text run at its baseline: no layout of a text box for every cell.
                // Numbers stand at the right of their column, as on the screen.
                const int x =
                    textColumn(static_cast<int>(c)) || isHeading
                        ? columnLeft[c]
                        : columnLeft[c + 1] - numberGap - metrics.horizontalAdvance(shown);
                painter.drawText(QPoint(x, firstBaseline + static_cast<int>(n) * textHeight),
                                 shown);
            }
        }
    };

    std::vector<std::string> titles = columnTitles();
    if (withGroup)
        titles.insert(titles.begin(), groups.title.toStdString());
    const Laid headings = lay(titles, heading, true);
    const int top = titleHeight + headings.height; // the title, then the column titles
    // The pages first, each line's height known from its wrapped cells: the footer counts them.
    std::vector<std::size_t> pageStarts{0};
    {
        int y = top;
        for (std::size_t r = 0; r < lines.size(); ++r) {
            if ((r & 0x3FF) == 0)
                reached(progress, r / 2);
            const int height = lay(rowCells(r), body).height;
            if ((y + height > page.height() - footer && y > top) || groupStarts(r)) {
                pageStarts.push_back(r);
                y = top;
            }
            y += height;
        }
    }
    const std::size_t pages = pageStarts.size();
    for (std::size_t p = 0; p < pages; ++p) {
        if (p > 0 && !device.newPage())
            return false;
        painter.setFont(titleFont);
        QString pageTitle = title;
        if (groups.pagePerGroup && pageStarts[p] < lines.size()) {
            const QString group = QString::fromStdString(lines[pageStarts[p]].group);
            pageTitle = title.isEmpty() ? group : title + QStringLiteral(" - ") + group;
        }
        painter.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         pageTitle);
        painter.setFont(heading);
        drawLine(titleHeight, headings, true);
        painter.drawLine(0, top, page.width(), top);
        painter.setFont(body);
        const std::size_t first = pageStarts[p];
        const std::size_t end = p + 1 < pages ? pageStarts[p + 1] : lines.size();
        reached(progress, (lines.size() + first) / 2);
        int y = top;
        for (std::size_t r = first; r < end; ++r) {
            const Laid laid = lay(rowCells(r), body);
            // A line that is not verified and clean is shaded across the page, as on the screen.
            if (const auto colour = colourOf(shadeOf(lines[r])))
                painter.fillRect(QRect(0, y, page.width(), laid.height),
                                 QColor(colour->red, colour->green, colour->blue));
            drawLine(y, laid, false);
            y += laid.height;
        }
        painter.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight),
                         Qt::AlignCenter,
                         QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(pages));
    }
    return painter.end();
}

} // namespace quarvel::board
