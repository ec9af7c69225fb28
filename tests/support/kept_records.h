// A history and a journal that keep in memory what the typing test hands them, for tests to read.
#pragma once

#include "core/finished_test.h"
#include "core/running_test.h"

#include <optional>
#include <utility>
#include <vector>

namespace quarvel::testing {

class KeptHistory : public core::TestHistory
{
public:
    void append(const core::FinishedTest& test) override { rows.push_back(test); }
    std::vector<core::FinishedTest> rows;
};

class KeptJournal : public core::TestJournal
{
public:
    void save(const core::RunningTest& test) override { saves.push_back(test); }
    void flush() override {}
    std::optional<core::RunningTest> unfinished() override { return std::exchange(left, {}); }
    std::vector<core::RunningTest> saves;
    std::optional<core::RunningTest> left; ///< what the program ended in, offered at the next start
};

} // namespace quarvel::testing
