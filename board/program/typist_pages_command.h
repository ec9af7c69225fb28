// quarvel-board --export x.pdf --typist-pages: each typist's own page, for a class at once.
#pragma once

#include "export_command.h"

namespace quarvel::board {

/**
 * Reads the sources with their logs and writes one page per line of the ranking; as the
 * ranking's export does, a source that cannot be read leaves the file as it was. The exit code.
 * Runs inside runExport's Qt application.
 */
int runTypistPagesExport(const ExportOptions& options);

} // namespace quarvel::board
