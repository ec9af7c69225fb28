// libpq's shared library as each system opens it: libpq.so.5 from the system's libraries on
// Linux, libpq.dll from the program's own folder on Windows.
#pragma once

#include <string>

namespace quarvel::hall {

/** The library's name as the typist's error box shows it. */
extern const char* const kLibpqLibraryName;

/**
 * Opens the library for the rest of the run (its calls are held from many threads, so it is
 * never closed); null, with what went wrong and how to mend it in `failure`, when it cannot be.
 */
void* openLibpqLibrary(std::string& failure);

/** The call `name` of the opened library; null when it has none. */
void* libpqLibraryCall(void* library, const char* name);

} // namespace quarvel::hall
