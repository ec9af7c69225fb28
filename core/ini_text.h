// The content of an INI file with one entry stored, as the Windows profile routines store it.
#pragma once

#include "ansi_text.h"
#include "ini_reader.h"

#include <string>
#include <string_view>

namespace quarvel::core {

/** The encoding a profile file declares by its first bytes. */
enum class ProfileEncoding
{
    Ansi,         ///< no byte-order mark: code page 936
    Utf8,         ///< EF BB BF
    Utf8Unmarked, ///< no byte-order mark, but UTF-8 by unmarkedTextIsUtf8 (saved so by hand)
    Utf16Le,      ///< FF FE, Notepad's "Unicode"
    Utf16Be       ///< FE FF
};

/** The encoding of a profile file: what its mark declares, or else what its bytes are. */
ProfileEncoding profileEncodingOf(std::string_view fileBytes);

/**
 * The file's text in UTF-8, read in the encoding profileEncodingOf gives, its mark dropped:
 * what a reader of the file takes, as the writer below takes it.
 */
std::string profileTextInUtf8(std::string_view fileBytes);

/**
 * Returns the file's bytes with `key=value` stored in `section`. Section, key and value are
 * code page 936 and are written in the file's encoding (profileEncodingOf, its mark kept).
 * The value of an existing key is replaced in place, keeping the key's spelling in the file; a
 * new key goes after the last entry of its section, a new section at the end. Sections and keys
 * are found without regard to case (Unicode upper case, as Windows compares them). Blanks
 * (space, tab, vertical tab, form feed) around the section and key are dropped, CR, LF and NUL
 * in any of them become blanks, and every other line stays byte for byte. Written lines end in
 * CR LF; a CR is a line end only before LF.
 */
std::string withProfileString(std::string_view fileBytes, const AnsiString& section,
                              const AnsiString& key, const AnsiString& value);

/**
 * True when an entry stored under `key` is read back under the same key: the key holds no
 * "=", does not start with "[" or ";" and is not made of blanks only (blanks around it and a
 * line break in it are dropped as the writer drops them).
 */
bool keyReadsBack(std::string_view key);

} // namespace quarvel::core
