// Whether the results file could be written now, asked before a test rather than at its end.
#pragma once

#include <string>

namespace quarvel::core::platform {

/**
 * True when rewriteLocked could store into the file at `path` as things stand: the file is a
 * regular file that may be opened for writing and is not marked read-only, or it is missing
 * and its folder takes a new file. Nothing of the file changes; a file made to find out is
 * removed again.
 */
bool mayRewrite(const std::string& path);

} // namespace quarvel::core::platform
