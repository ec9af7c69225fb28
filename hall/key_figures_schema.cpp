// A seat's figures are outside input to the organiser: each key figure is held to what a test
// can give, as the other figures are, so that no seat ranks with a figure no typist reaches. A
// column a hall already has (one set back to an older version by hand) is kept as it is.
#include "key_figures_schema.h"

namespace quarvel::hall {

std::string keyFiguresMigration(const std::vector<ResultColumn>& columns, int version)
{
    std::string clauses;
    for (const ResultColumn& column : columns)
        if (column.sinceVersion == version)
            clauses += (clauses.empty() ? "" : ",\n") + std::string("  ADD COLUMN IF NOT EXISTS ") +
                       column.column + " " + column.definition;
    return "\nALTER TABLE quarvel_hall.results\n" + clauses + ";\n" +
           seatResultGrant(columns, version);
}

std::string keyFiguresMigration(int version)
{
    return keyFiguresMigration(resultColumns(), version);
}

} // namespace quarvel::hall
