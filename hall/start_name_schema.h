// The schema step that lets a seat say, with its start in a round, whom it types for: a round
// without a roster has no other word of its typists while they type.
#pragma once

#include <string>

namespace quarvel::hall {

/**
 * The migration from version 9 to 10: a name on each seat's start in a round, of the length and
 * characters a result's name may have (`invisibleClass`: the characters no name may hold, as a
 * class of the server's regular expressions), given once with the start and never changed. A
 * start already there has none. It is the seat's own word, shown beside its seat and nothing
 * more: the roster's name, where there is one, and the result's stand before it.
 */
std::string startNameMigration(const std::string& invisibleClass);

} // namespace quarvel::hall
