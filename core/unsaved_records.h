// Records the results file could not take, kept beside it until it takes them.
#pragma once

#include "ansi_text.h"

#include <string>

namespace quarvel::core {

/**
 * Keeps `name=record` in the file of unsaved records at `keptPath` (an INI file of the results
 * file's own layout), for storeUnsavedRecords to bring to the results file later. Throws
 * EIniFileError when it cannot be kept either.
 */
void keepUnsavedRecord(const std::string& keptPath, const AnsiString& name,
                       const AnsiString& record);

/**
 * Stores every record kept at `keptPath` in the results file at `resultsPath`, in the order kept,
 * and keeps only those it still cannot store. Nothing is done where nothing was ever kept; the
 * kept file is emptied, not removed, so that a record kept meanwhile by another copy is never
 * written into a file already gone. Throws nothing: what cannot be stored waits for next time.
 */
void storeUnsavedRecords(const std::string& keptPath, const std::string& resultsPath);

} // namespace quarvel::core
