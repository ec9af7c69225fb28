// The preview paints through the same function that prints, so that what is seen is what is
// printed: the table's pages, their titles and page numbers.
#include "print_preview.h"

#include <QPrinter>

namespace quarvel::board {

std::unique_ptr<QPrintPreviewDialog> printPreview(QWidget* parent,
                                                  std::function<void(QPrinter&)> paint)
{
    auto printer = std::make_shared<QPrinter>();
    printer->setPageOrientation(QPageLayout::Landscape);
    auto dialog = std::make_unique<QPrintPreviewDialog>(printer.get(), parent);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    // The printer lives as long as the dialog that paints on it.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                     [printer, paint = std::move(paint)](QPrinter* on) { paint(*on); });
    return dialog;
}

} // namespace quarvel::board
