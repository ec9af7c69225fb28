// Paths handed to libpq: it opens its files (passfile, sslrootcert and the rest) with the C
// library's narrow calls, which on Windows read a path in the machine's ANSI code page, not in
// UTF-8 as the program holds every path.
#pragma once

#include <string>

namespace quarvel::hall {

/** Whether libpq takes the keyword's value as the path of a file it opens. */
bool isLibpqFileKeyword(const std::string& keyword);

/**
 * The UTF-8 path as libpq's file calls open it: as it is on POSIX systems, in the ANSI code
 * page on Windows (code page 936 on a Chinese one). Throws HallError, naming the path, when
 * the code page cannot spell it: libpq could not open it, and would say only "no password".
 */
std::string libpqPath(const std::string& path);

/**
 * The connection string with each file it names in libpqPath()'s form, each value quoted as
 * libpq reads it back (a backslash or a quote escaped); as it is when nothing in it changes,
 * or when it is no keyword=value string (libpq then says what is wrong with it).
 */
std::string withLibpqPaths(const std::string& conninfo);

/** The value quoted for a connection string: in single quotes, '\' and '\'' escaped. */
std::string conninfoValue(const std::string& value);

} // namespace quarvel::hall
