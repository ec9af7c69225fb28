// The board's table laid out on pages: for PDF and for the printer alike.
#pragma once

#include "board/board_lines.h"
#include "board/work_progress.h"

#include <QString>

#include <vector>

class QPagedPaintDevice;

namespace quarvel::board {

/** How the lines' groups (classes, a round's roster groups) stand on the pages. */
struct PageGroups
{
    /** The title of the column, first of all, shown where any line has a group. */
    QString title = QStringLiteral("组别");
    /** Each group from a new page, its name after the page's title. */
    bool pagePerGroup = false;
};

/**
 * Paints the lines with their places onto the device, page after page: the title line (the
 * contest's name and date as the organiser typed them) and the column titles on every page,
 * "第 N 页 / 共 M 页" at the foot. Returns false when the device could not be painted on.
 * May run beside the window's thread; `progress` counts the lines and may stop it
 * (WorkStopped). Lines of a group (a class, a round's roster group) show it in a column of
 * its own, as `groups` says.
 */
bool paintTablePages(QPagedPaintDevice& device, const QString& title, const BoardLines& lines,
                     const std::vector<int>& places, WorkProgress* progress = nullptr,
                     const PageGroups& groups = {});

} // namespace quarvel::board
