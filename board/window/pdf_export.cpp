// QPdfWriter into the export's scratch file.
#include "pdf_export.h"

#include "board/export_file.h"
#include "table_pages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace quarvel::board {

void writePdf(const std::string& path, const QString& title, const BoardLines& lines,
              const std::vector<int>& places, WorkProgress* progress)
{
    writeExportFileWith(path, [&](const std::string& scratch) {
        bool painted = false;
        {
            QPdfWriter pdf(QString::fromStdString(scratch));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(QPageLayout::Landscape);
            pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
            pdf.setResolution(300);
            pdf.setTitle(title);
            pdf.setCreator(QStringLiteral("quarvel-board"));
            painted = paintTablePages(pdf, title, lines, places, progress);
        } // the writer finishes the file when it goes
        if (!painted)
            failExport(path, "PDF not written");
    });
}

} // namespace quarvel::board
