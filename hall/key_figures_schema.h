// The schema steps that bring the key figures to the hall's results.
#pragma once

#include "result_columns.h"

#include <string>
#include <vector>

namespace quarvel::hall {

/**
 * The migration to `version` (the key figures' first came with 9) of the results' columns of
 * that version in `columns`: each key figure's column (core/key_figure_fields.h), none for the
 * rows already there, bounded as the board bounds what it reads, and a seat may insert them as
 * it inserts its other figures.
 */
std::string keyFiguresMigration(const std::vector<ResultColumn>& columns, int version);

/** keyFiguresMigration() of the hall's own columns. */
std::string keyFiguresMigration(int version);

} // namespace quarvel::hall
