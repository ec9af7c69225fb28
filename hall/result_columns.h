// The hall's results table described once: how the server keeps each field a seat sends, so
// that the table's columns and the seats' rights on them are made from one list.
#pragma once

#include "core/key_figure_fields.h"

#include <string>
#include <vector>

namespace quarvel::hall {

/** One column of quarvel_hall.results that a seat fills. */
struct ResultColumn
{
    std::string column;     ///< its field's (core/finished_test_fields.h)
    std::string definition; ///< its type and what the server holds it to
    int sinceVersion = 1;   ///< the hall's version that brought it in
};

/**
 * Every field a seat sends (core::kToHall), in the order of the finished test's fields, as the
 * results table keeps it; throws std::logic_error for a field the hall has no column for.
 */
const std::vector<ResultColumn>& resultColumns();

/** A key figure's column: NULL for none, bounded by the figure's highest. */
ResultColumn resultColumnOf(const core::KeyFigureColumn& figure);

/**
 * The columns of `columns` that came with `version`, each "  <column> <definition>,\n" as a
 * CREATE TABLE lists them.
 */
std::string resultColumnLines(const std::vector<ResultColumn>& columns, int version);

/** The same columns as clauses of an ALTER TABLE, each "  ADD COLUMN <column> <definition>,\n". */
std::string addedResultColumns(const std::vector<ResultColumn>& columns, int version);

/**
 * The seats' right to insert the columns that came with `version`, one statement (none where
 * none came), its lines no longer than a hall's SQL has always been written.
 */
std::string seatResultGrant(const std::vector<ResultColumn>& columns, int version);

} // namespace quarvel::hall
