// The fields of a finished test as the history and the contest hall keep them.
#pragma once

#include "finished_test.h"
#include "record_field.h"

#include <span>

namespace quarvel::core {

/**
 * Every field of FinishedTest, in the order of the history's tests table: the one list that
 * the history's writes and reads and the hall's sender walk. A new field is one more line here
 * and one migration (and, to reach the hall, its column in hall/result_columns.cpp, from which
 * the hall's migration and the seats' right to it are made).
 */
std::span<const RecordField<FinishedTest>> finishedTestFields();

} // namespace quarvel::core
