// The schema step that brings contest rounds to the hall: its tables, rights and signals.
#pragma once

#include <string>

namespace quarvel::hall {

/** The migration from version 4 to 5: rounds, their samples, rosters, starts and progress. */
std::string roundsMigration();
/** The migration from version 5 to 6: the question of a round's text that the server holds until
 * the start. */
std::string heldSampleMigration();

} // namespace quarvel::hall
