// The board takes every figure of a test as it came; flagging comes later.
#include "reported_line.h"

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
    BoardRow row;
    row.name = std::move(test.name);
    row.score = test.score;
    row.correct = test.correctBytes;
    row.wrong = test.wrongBytes;
    row.minutes = test.minutes;
    row.speed = test.speed;
    row.accuracy = test.accuracy;
    row.sampleDigit = test.sampleDigit;
    row.sampleSha256 = std::move(test.sampleSha256);
    row.keystrokeLog = std::move(test.keystrokeLog); // checked as the line is made, then dropped
    row.typed = test.typedBytes;
    row.finishedUtc = std::move(test.finishedUtc);
    row.startedUtc = std::move(test.startedUtc);
    row.status = std::move(test.status);
    row.refusedCommits = test.refusedCommits;
    row.roundId = std::move(test.roundId);
    row.startLatenessMs = test.startLatenessMs;
    row.id = std::move(test.id);
    row.source = historyPath;
    row.sourceKind = SourceKind::History;
    return row;
}

} // namespace quarvel::board
