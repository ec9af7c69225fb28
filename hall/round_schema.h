// The schema step that brings contest rounds to the hall: its tables, rights and signals.
#pragma once

#include <string>

namespace quarvel::hall {

/** The migration from version 4 to 5: rounds, their samples, rosters, starts and progress. */
std::string roundsMigration();

} // namespace quarvel::hall
