// Loading a sample or notice file as the sample box shows it.
#pragma once

#include "rich_text.h"

#include <string>
#include <string_view>

namespace quarvel::core {

/**
 * The largest sample or notice file the box takes: far above any real test (ten hours at 300
 * characters a minute are about 360 KB), low enough that loading and showing it stays quick.
 */
constexpr std::size_t kLargestTextFile = std::size_t{4} << 20;

/**
 * Reads a text file: RTF when the rich-text reader accepts it, plain text otherwise.
 * Throws EFOpenError "Cannot open file "%s". %s" when the file cannot be opened or held,
 * EFOpenError with the program's own message when it is larger than kLargestTextFile, and
 * EStreamError "Failed to Load Stream" when it cannot be read.
 */
RichText loadTextFile(const std::string& path);

/**
 * A text file's bytes as loadTextFile reads them: RTF when the rich-text reader accepts them,
 * plain text otherwise. A verifier scores against this, as the box held it.
 */
RichText textFromFileBytes(std::string_view bytes);

/**
 * Plain text as the box shows it: every line end (CR LF, LF, CR) made CR LF, and text marked
 * as UTF-8 or UTF-16 by a byte-order mark converted to code page 936. Unmarked text is code
 * page 936, unless it is no GBK text or plainly Chinese text in UTF-8.
 */
AnsiString plainTextFromBytes(std::string_view bytes);

/** The same, for text already in code page 936: only the line ends change. */
AnsiString withCrLfLineEnds(std::string_view ansi);

} // namespace quarvel::core
