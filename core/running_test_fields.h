// The fields of a running test as its save every second keeps them.
#pragma once

#include "record_field.h"
#include "running_test.h"

#include <span>

namespace quarvel::core {

/**
 * Every field of RunningTest, in the order of the history's running_tests table: the one list
 * that the save and the read of a running test walk.
 */
std::span<const RecordField<RunningTest>> runningTestFields();

} // namespace quarvel::core
