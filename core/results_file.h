// The results file writer: an INI file kept the way the Windows profile API keeps it.
#pragma once

#include "ansi_text.h"

#include <string>
#include <string_view>

namespace quarvel::core {

/**
 * Returns `content` with `key=value` stored in `section`: the value of an existing key
 * (section and key found case-insensitively, by whole code page 936 characters) replaced in
 * place, a new key put after the last entry of its section, a new section added at the end.
 * Blanks around the section and key are dropped, CR, LF and NUL in any of them become blanks,
 * and every other line stays byte for byte. Written lines end in CR LF.
 */
std::string withProfileString(std::string_view content, const AnsiString& section,
                              const AnsiString& key, const AnsiString& value);

/**
 * Stores `key=value` in `section` of the INI file at `path`, creating the file when it is
 * missing. The new content replaces the file atomically (written beside it, flushed, renamed
 * over it). Throws EIniFileError "Unable to write to %s" when the folder is missing, the
 * file is read-only (no write permission bit, whoever runs the program) or cannot be written.
 */
void writeProfileString(const std::string& path, const AnsiString& section, const AnsiString& key,
                        const AnsiString& value);

} // namespace quarvel::core
