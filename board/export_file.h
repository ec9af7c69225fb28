// Writing an export to its file: whole or not at all, with a clear message when it cannot.
#pragma once

#include <functional>
#include <string>

namespace quarvel::board {

/**
 * Writes the bytes to `path` through a scratch file beside it and a rename, so that a failed
 * export never leaves half a file. Throws core::Exception with the program's message.
 */
void writeExportFile(const std::string& path, const std::string& bytes);

/**
 * The same for a writer that makes the file itself: `write` fills the scratch file it is given
 * (throwing core::Exception when it cannot); the file is then flushed and renamed to `path`.
 */
void writeExportFileWith(const std::string& path,
                         const std::function<void(const std::string& scratch)>& write);

/** Throws the program's message for an export to `path` that failed for `reason`. */
[[noreturn]] void failExport(const std::string& path, const std::string& reason);

} // namespace quarvel::board
