// Reading a file's bytes whole: the sample files and the results file are small.
#pragma once

#include <string>

namespace quarvel::core {

/**
 * Appends everything left to read from the descriptor to `bytes`. Returns 0, or the errno of
 * the read that failed; the caller turns that into its own error.
 */
int readAllBytes(int fd, std::string& bytes);

} // namespace quarvel::core
