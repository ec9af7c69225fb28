// The board's table as a PDF: its pages, A4 landscape.
#include "pdf_export.h"

#include "pdf_pages.h"
#include "table_pages.h"

#include <QPdfWriter>

namespace quarvel::board {

void writePdf(const std::string& path, const QString& title, const BoardLines& lines,
              const std::vector<int>& places, WorkProgress* progress, const PageGroups& groups)
{
    writePdfFile(path, {QPageLayout::Landscape, 12, title}, [&](QPdfWriter& pdf) {
        return paintTablePages(pdf, title, lines, places, progress, groups);
    });
}

} // namespace quarvel::board
