// The board takes every figure of a reported test as it came; flagging comes later.
#include "reported_line.h"

#include <utility>

namespace quarvel::board {

BoardRow boardRowOf(core::ReportedTest test)
{
    BoardRow row;
    row.name = std::move(test.name);
    row.score = test.score;
    row.correct = test.correct;
    row.wrong = test.wrong;
    row.minutes = test.minutes;
    row.speed = test.speed;
    row.accuracy = test.accuracy;
    row.sampleDigit = test.sampleDigit;
    row.finishedUtc = std::move(test.finishedUtc);
    row.status = std::move(test.status);
    row.id = std::move(test.id);
    row.source = std::move(test.source);
    row.arrivedUtc = std::move(test.arrivedUtc);
    row.typedEvery10s = std::move(test.typedEvery10s);
    return row;
}

} // namespace quarvel::board
