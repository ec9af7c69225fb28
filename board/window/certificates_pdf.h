// Certificates as one PDF: a landscape page each, for the first places of a ranking.
#pragma once

#include "board/certificates.h"

#include <QString>

#include <string>
#include <vector>

namespace quarvel::board {

/**
 * Writes one certificate a page to a PDF at `path`, whole or not at all: the contest's title
 * as the organiser typed it, the name, the place, the score and the date.
 */
void writeCertificatesPdf(const std::string& path, const QString& title,
                          const std::vector<Certificate>& certificates);

} // namespace quarvel::board
