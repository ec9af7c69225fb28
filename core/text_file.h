// Loading a sample or notice file as the sample box shows it.
#pragma once

#include "rich_text.h"

#include <string>
#include <string_view>

namespace quarvel::core {

/**
 * Reads a text file: RTF when the rich-text reader accepts it, plain text otherwise.
 * Throws EFOpenError "Cannot open file "%s". %s" when the file cannot be opened, and
 * EStreamError "Failed to Load Stream" when it cannot be read.
 */
RichText loadTextFile(const std::string& path);

/**
 * Plain text as the box shows it: every line end (CR LF, LF, CR) made CR LF, and text saved
 * as UTF-8 or UTF-16 converted to code page 936; other bytes are taken as code page 936.
 */
AnsiString plainTextFromBytes(std::string_view bytes);

/** The same, for text already in code page 936: only the line ends change. */
AnsiString withCrLfLineEnds(std::string_view ansi);

} // namespace quarvel::core
