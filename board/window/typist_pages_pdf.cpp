// Each figure is written as text as well as drawn, so that the page reads the same printed in
// black and white and a reader of the file finds it.
#include "typist_pages_pdf.h"

#include "pdf_pages.h"

#include "board/board_table.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>

namespace quarvel::board {
namespace {

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

/** The label and value lines of the figures, as the board's columns name them. */
std::vector<std::pair<QString, QString>> figuresOf(const TypistPage& page)
{
    std::vector<std::pair<QString, QString>> lines = {
        {QStringLiteral("姓名"), utf8(page.name)},
        {QStringLiteral("日期"), utf8(page.date)},
        {QStringLiteral("范文"), utf8(page.sample)},
        {QStringLiteral("时长 (分钟)"), QString::number(page.minutes)},
        {QStringLiteral("速度 (字/分)"), page.speed ? oneDecimal(*page.speed) : QString()},
        {QStringLiteral("正确"), QString::number(page.correct)},
        {QStringLiteral("错误"), QString::number(page.wrong)},
        {QStringLiteral("正确率"),
         page.accuracy ? oneDecimal(*page.accuracy * 100) + QLatin1Char('%') : QString()},
    };
    for (const core::KeyFigureColumn& figure : core::kKeyFigureColumns)
        if (const std::string text = keyFigureText(figure, page.keys); !text.empty())
            lines.push_back({QString::fromUtf8(figure.title), utf8(text)});
    if (page.place > 0)
        lines.push_back({QStringLiteral("名次"), QString::number(page.place)});
    lines.push_back({QStringLiteral("核对"), utf8(page.verdict)});
    return lines;
}

class PagePainter
{
public:
    PagePainter(QPainter& painter, QPaintDevice& device) : m_painter(painter), m_device(device) {}

    void paint(const QString& title, const TypistPage& page)
    {
        const QRect area = m_painter.viewport();
        m_y = 0;
        text(paperFont(14, true), title.isEmpty() ? QStringLiteral("成绩单") : title, area);
        text(paperFont(12, true), QStringLiteral("成绩单: ") + utf8(page.name), area);
        m_y += lineHeight(paperFont(10));
        const QFont body = paperFont(10);
        const int labelWidth = area.width() / 5;
        for (const auto& [label, value] : figuresOf(page)) {
            m_painter.setFont(paperFont(10, true));
            m_painter.drawText(QRect(0, m_y, labelWidth, lineHeight(body)), Qt::AlignLeft, label);
            m_painter.setFont(body);
            const QRect valueBox(labelWidth, m_y, area.width() - labelWidth, area.height());
            const QRect used = m_painter.boundingRect(valueBox, Qt::TextWordWrap, value);
            m_painter.drawText(valueBox, Qt::TextWordWrap, value);
            m_y += std::max(lineHeight(body), used.height());
        }
        m_y += lineHeight(body);
        minutes(page, area);
        m_y += lineHeight(body);
        missed(page, area);
    }

private:
    int lineHeight(const QFont& font) const
    {
        return QFontMetrics(font, &m_device).height() * 5 / 4;
    }

    void text(const QFont& font, const QString& line, const QRect& area)
    {
        m_painter.setFont(font);
        m_painter.drawText(QRect(0, m_y, area.width(), lineHeight(font)), Qt::AlignLeft, line);
        m_y += lineHeight(font);
    }

    void minutes(const TypistPage& page, const QRect& area)
    {
        text(paperFont(11, true), QStringLiteral("每分钟速度 (字/分)"), area);
        const QFont body = paperFont(9);
        if (page.speedEachMinute.empty()) {
            text(body, QStringLiteral("没有可读的按键记录"), area);
            return;
        }
        // Bars scaled to the fastest minute, each with its minute and figure beside it.
        const double fastest = std::max(
            1.0, *std::max_element(page.speedEachMinute.begin(), page.speedEachMinute.end()));
        const int height = lineHeight(body);
        const int labelWidth = area.width() / 6;
        const int figureWidth = area.width() / 8;
        const int barWidth = area.width() - labelWidth - figureWidth;
        m_painter.setFont(body);
        for (std::size_t m = 0; m < page.speedEachMinute.size(); ++m) {
            if (m_y + height > area.height())
                break; // a test longer than a page holds: the first minutes are the page's
            const double value = page.speedEachMinute[m];
            m_painter.drawText(QRect(0, m_y, labelWidth, height), Qt::AlignLeft,
                               QStringLiteral("第 %1 分钟").arg(m + 1));
            const int bar = static_cast<int>(barWidth * std::max(0.0, value) / fastest);
            m_painter.fillRect(QRect(labelWidth, m_y + height / 5, bar, height * 3 / 5),
                               QColor(70, 110, 170));
            m_painter.drawText(QRect(labelWidth + barWidth, m_y, figureWidth, height),
                               Qt::AlignRight, oneDecimal(value));
            m_y += height;
        }
    }

    void missed(const TypistPage& page, const QRect& area)
    {
        text(paperFont(11, true), QStringLiteral("最常打错的字"), area);
        const QFont body = paperFont(10);
        if (page.mostMissed.empty()) {
            text(body,
                 page.speedEachMinute.empty() ? QStringLiteral("没有按键记录和范文可比")
                                              : QStringLiteral("没有打错的字"),
                 area);
            return;
        }
        QStringList shown;
        for (const MissedCharacter& each : page.mostMissed)
            shown << QStringLiteral("%1 × %2").arg(utf8(each.character)).arg(each.times);
        m_painter.setFont(body);
        const QRect box(0, m_y, area.width(), area.height() - m_y);
        const QString line = shown.join(QStringLiteral("    "));
        m_y += m_painter.boundingRect(box, Qt::TextWordWrap, line).height();
        m_painter.drawText(box, Qt::TextWordWrap, line);
    }

    QPainter& m_painter;
    QPaintDevice& m_device;
    int m_y = 0;
};

} // namespace

void writeTypistPagesPdf(const std::string& path, const QString& title,
                         const std::vector<TypistPage>& pages)
{
    const PdfLayout layout{QPageLayout::Portrait, 18,
                           title.isEmpty() ? QStringLiteral("成绩单") : title};
    writePdfFile(path, layout, [&](QPdfWriter& pdf) {
        return paintEachPage(pdf, pages.size(), paperFont(12), Qt::AlignLeft,
                             [&](QPainter& painter, std::size_t i) {
                                 PagePainter(painter, pdf).paint(title, pages[i]);
                             });
    });
}

} // namespace quarvel::board
