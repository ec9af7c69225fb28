// The pages shown before they are printed: Qt's print preview over the board's own painting.
#pragma once

#include <QPrintPreviewDialog>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace quarvel::board {

/**
 * A preview of what `paint` paints on a landscape printer, from which the organiser prints it
 * (the preview's printer set up by the system's print dialog) or goes back. `paint` is called
 * for each view of the pages and once more to print them.
 */
std::unique_ptr<QPrintPreviewDialog> printPreview(QWidget* parent,
                                                  std::function<void(QPrinter&)> paint);

} // namespace quarvel::board
