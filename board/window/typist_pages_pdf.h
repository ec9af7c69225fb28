// Typists' own pages (成绩单) as one PDF: a page each, for a whole class printed at once.
#pragma once

#include "board/typist_page.h"

#include <QString>

#include <string>
#include <vector>

namespace quarvel::board {

/**
 * Writes one A4 page per typist to a PDF at `path`, whole or not at all: the title (the
 * contest's, as the organiser typed it) above each, the figures, the speed minute by minute
 * as numbers and bars, and the characters typed wrong most often.
 */
void writeTypistPagesPdf(const std::string& path, const QString& title,
                         const std::vector<TypistPage>& pages);

} // namespace quarvel::board
