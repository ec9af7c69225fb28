// A reported test becomes the board's line with every figure as it came, and with what it
// can be checked by.
#include "board/reported_line.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(ReportedLine, EveryFigureComesAcross)
{
    core::ReportedTest test;
    test.name = "张三";
    test.score = 950;
    test.correct = 1150;
    test.wrong = 40;
    test.minutes = 5;
    test.speed = 58.5;
    test.accuracy = 0.97;
    test.sampleDigit = 3;
    test.finishedUtc = "2026-12-16T09:10:00.000Z";
    test.status = "finished";
    test.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    test.source = "大厅 A01";
    test.arrivedUtc = "2026-12-16 09:10:01";
    test.typedEvery10s = {100, 200, 300};

    const board::BoardRow row = board::boardRowOf(test);
    EXPECT_EQ(row.name, test.name);
    EXPECT_EQ(row.score, test.score);
    EXPECT_EQ(row.correct, test.correct);
    EXPECT_EQ(row.wrong, test.wrong);
    EXPECT_EQ(row.minutes, test.minutes);
    EXPECT_EQ(row.speed, test.speed);
    EXPECT_EQ(row.accuracy, test.accuracy);
    EXPECT_EQ(row.sampleDigit, test.sampleDigit);
    EXPECT_EQ(row.finishedUtc, test.finishedUtc);
    EXPECT_EQ(row.status, test.status);
    EXPECT_EQ(row.id, test.id);
    EXPECT_EQ(row.source, test.source);
    EXPECT_EQ(row.arrivedUtc, test.arrivedUtc);
    EXPECT_EQ(row.typedEvery10s, test.typedEvery10s);
    EXPECT_FALSE(row.inSeveralSources) << "flagging is the ranking's, after every source is in";
}

TEST(ReportedLine, WhatATestIsCheckedByComesAcrossFromAHistoryAndFromTheHall)
{
    const std::string digest(64, 'e');
    const std::string log("\0\xD5\xC5\xFF", 4); // bytes, no text
    core::FinishedTest kept;
    kept.name = "张三";
    kept.sampleSha256 = digest;
    kept.keystrokeLog = log;
    const board::BoardRow fromHistory = board::boardRowOf(std::move(kept), "pc1/History.db");
    EXPECT_EQ(fromHistory.sampleSha256, digest);
    EXPECT_EQ(fromHistory.keystrokeLog, log);

    core::ReportedTest reported;
    reported.sampleSha256 = digest;
    reported.keystrokeLog = log;
    const board::BoardRow fromHall = board::boardRowOf(reported);
    EXPECT_EQ(fromHall.sampleSha256, digest);
    EXPECT_EQ(fromHall.keystrokeLog, log);
}

} // namespace
} // namespace quarvel
