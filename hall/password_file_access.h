// What the system says about the password file before libpq is given it: each system has its
// own rules of who may read it, and libpq its own for each.
#pragma once

#include <string>

namespace quarvel::hall {

/**
 * What is wrong with `path` as a password file for the system (missing, no plain file, another
 * account's, readable by others), with how to mend it for `seat`; empty when nothing is.
 */
std::string passwordFileAccessProblem(const std::string& path, const std::string& seat);

} // namespace quarvel::hall
