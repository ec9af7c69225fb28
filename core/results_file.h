// The results file writer: one entry stored in an INI file, as the Windows profile API does.
#pragma once

#include "ansi_text.h"

#include <chrono>
#include <string>

namespace quarvel::core {

/**
 * Stores `key=value` in `section` of the INI file at `path` (see withProfileString), creating
 * the file when it is missing. Every copy of the program takes an exclusive lock on the file
 * from its read to its replacement, so that no entry of another writer is lost.
 *
 * The new content replaces the file atomically (an unnamed file beside it, flushed, renamed
 * over it) keeping its mode, owner and group; a symbolic link stays a link and its target is
 * written. Where a replacement would change the file's owner or group, split it from its other
 * hard links, or needs a folder that cannot be written, the file is written in place and
 * flushed instead. Scratch files that a killed writer left beside the file are removed.
 *
 * A copy waiting for the lock waits as long as the writer holding it gets on with its rewrite
 * (a results file of 50 MB on a busy machine takes longer than any fixed wait), and gives up
 * once that writer has shown no progress for `lockWait`.
 *
 * Throws EIniFileError "Unable to write to %s" when the folder is missing, the process may not
 * write the file (its own access rights; a file without any write permission bit is refused even
 * to root), the file is no regular file, the lock's holder shows no progress for `lockWait`, or
 * the write fails.
 */
void writeProfileString(const std::string& path, const AnsiString& section, const AnsiString& key,
                        const AnsiString& value,
                        std::chrono::milliseconds lockWait = std::chrono::seconds(5));

/** The name prefix of a writer's scratch files beside `path` ("." + file name + ".new-"). */
std::string scratchPrefix(const std::string& path);

} // namespace quarvel::core
