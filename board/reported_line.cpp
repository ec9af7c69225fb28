// The board takes every figure of a test as it came; flagging comes later.
#include "reported_line.h"

#include "core/finished_test_fields.h"
#include "core/reported_test_fields.h"

#include <utility>

namespace quarvel::board {

BoardRow boardRowOf(core::ReportedTest test)
{
    BoardRow row;
    static_cast<core::ReportedTest&>(row) = std::move(test);
    return row;
}

BoardRow boardRowOf(core::FinishedTest&& test, const std::string& historyPath)
{
    // Found once: a board reads a hundred thousand tests through it.
    static const auto shared =
        core::sharedFields(core::finishedTestFields(), core::reportedTestFields());
    BoardRow row;
    core::copyFields<core::FinishedTest, core::ReportedTest>(shared, test, row);
    row.keystrokeLog = std::move(test.keystrokeLog); // checked as the line is made, then dropped
    row.typed = test.typedBytes;
    row.startedUtc = std::move(test.startedUtc);
    row.refusedCommits = test.refusedCommits;
    row.source = historyPath;
    row.sourceKind = SourceKind::History;
    return row;
}

} // namespace quarvel::board
