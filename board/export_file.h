// Writing an export to its file: whole or not at all, with a clear message when it cannot.
#pragma once

#include <string>

namespace quarvel::board {

/**
 * Writes the bytes to `path` through a scratch file beside it and a rename, so that a failed
 * export never leaves half a file. Throws core::Exception with the program's message.
 */
void writeExportFile(const std::string& path, const std::string& bytes);

} // namespace quarvel::board
