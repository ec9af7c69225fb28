// The seat's password file, looked at before libpq is given it: libpq passes over a file it
// will not use with a warning on stderr only, and the server then says "no password".
#pragma once

#include <string>

namespace quarvel::hall {

/**
 * What is wrong with `path` as the password file of `seat` (missing, no plain file, readable
 * by others, another account's, unreadable, no line for the seat), with how to mend it; empty
 * when nothing is.
 */
std::string passwordFileProblem(const std::string& path, const std::string& seat);

} // namespace quarvel::hall
