// The schema step that brings the key figures to the hall's results.
#pragma once

#include <string>

namespace quarvel::hall {

/**
 * The migration from version 7 to 8: a column for each key figure (core/key_figure_fields.h),
 * none for the rows already there, each bounded as the board bounds what it reads, and a seat
 * may insert them as it inserts its other figures.
 */
std::string keyFiguresMigration();

} // namespace quarvel::hall
