// QPdfWriter into the export's scratch file, set up the same for every PDF the board makes.
#include "pdf_pages.h"

#include "board/export_file.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace quarvel::board {

QFont paperFont(int points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

void writePdfFile(const std::string& path, const PdfLayout& layout,
                  const std::function<bool(QPdfWriter&)>& paint)
{
    writeExportFileWith(path, [&](const std::string& scratch) {
        bool painted = false;
        {
            QPdfWriter pdf(QString::fromStdString(scratch));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(layout.orientation);
            const qreal margin = layout.marginMillimetres;
            pdf.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
            pdf.setResolution(300);
            pdf.setTitle(layout.title);
            pdf.setCreator(QStringLiteral("quarvel-board"));
            painted = paint(pdf);
        } // the writer finishes the file when it goes
        if (!painted)
            failExport(path, "PDF not written");
    });
}

bool paintEachPage(QPdfWriter& pdf, std::size_t count, const QFont& emptyFont,
                   Qt::Alignment emptyAlignment,
                   const std::function<void(QPainter&, std::size_t)>& paintPage)
{
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && !pdf.newPage())
            return false;
        paintPage(painter, i);
    }
    if (count == 0) {
        painter.setFont(emptyFont);
        painter.drawText(painter.viewport(), emptyAlignment, QStringLiteral("没有成绩"));
    }
    return true;
}

} // namespace quarvel::board
