// The board's PDF files: one way to set a writer up and fill its pages, one font for paper.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

class QPainter;
class QPdfWriter;

namespace quarvel::board {

/** A font for Chinese text on paper, from the fonts the board's package brings first. */
QFont paperFont(int points, bool bold = false);

/** How a PDF's pages are laid out: A4, at 300 dots an inch, in the given way round. */
struct PdfLayout
{
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    int marginMillimetres = 12;
    QString title; ///< the document's title, as a reader's title bar shows it
};

/**
 * Writes a PDF at `path`, whole or not at all: `paint` draws on the writer, laid out as
 * `layout` says, and returns whether it could.
 */
void writePdfFile(const std::string& path, const PdfLayout& layout,
                  const std::function<bool(QPdfWriter&)>& paint);

/**
 * Paints `count` pages on the writer, each by `paintPage` on a page of its own, or a page that
 * says "没有成绩" (in `emptyFont`, placed by `emptyAlignment`) where there are none. Returns
 * whether every page could be painted.
 */
bool paintEachPage(QPdfWriter& pdf, std::size_t count, const QFont& emptyFont,
                   Qt::Alignment emptyAlignment,
                   const std::function<void(QPainter&, std::size_t)>& paintPage);

} // namespace quarvel::board
