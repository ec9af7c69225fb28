// The fields of a reported test under the names the history and the hall keep them by.
#pragma once

#include "record_field.h"
#include "reported_test.h"

#include <span>

namespace quarvel::core {

/**
 * The fields of ReportedTest that a test of a history brings across as they are, each under
 * its column in the history's tests table and the hall's results table: the copy of a history's
 * test into a board's line walks this list with finishedTestFields(). The keystroke log and the
 * curve are not in it: the one is moved rather than copied, the other left behind.
 */
std::span<const RecordField<ReportedTest>> reportedTestFields();

} // namespace quarvel::core
