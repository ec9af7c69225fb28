// The INSERT of a row a seat may make: a ten-minute test as ours makes, the server's checks pass.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quarvel::testing {

/** A column of a seat's row and its value, as SQL. */
using SqlColumn = std::pair<std::string, std::string>;

/**
 * A seat's INSERT into the hall's results of the plausible row, each of `changed` replacing
 * the column of its name or, when the row has none, added after the others.
 */
std::string plausibleInsert(const std::vector<SqlColumn>& changed = {});

} // namespace quarvel::testing
