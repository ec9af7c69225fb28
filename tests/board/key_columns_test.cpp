// The key figures on the board: a column each where a line has them, counted again from the
// line's log as its other figures are, and on the typist's own page.
#include "board/board_table.h"
#include "board/reported_line.h"
#include "board/typist_page.h"
#include "board/verdict.h"
#include "core/keystroke_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

/** "ab" typed on a keyboard, a wrong "x" between them taken back with Backspace. */
std::string keyedLog()
{
    const auto keys = [](std::uint32_t presses, std::uint32_t backspaces = 0) {
        return core::KeyPayment{core::KeySource::Keyboard, presses, backspaces};
    };
    core::KeystrokeLog log;
    log.record(100, {0, 0, "a", core::EditRoute::Key, keys(1)});
    log.record(200, {1, 0, "x", core::EditRoute::Key, keys(1)});
    log.record(300, {1, 1, "", core::EditRoute::Key, keys(1, 1)});
    log.record(400, {1, 0, "b", core::EditRoute::Key, keys(1)});
    return log.bytes();
}

board::BoardRow lineWithKeys()
{
    board::BoardRow row;
    row.name = "张三";
    row.minutes = 1;
    row.keys = {0.0667, 2.0, 1, 1, 0.5};
    return row;
}

TEST(KeyColumns, ALineShowsEachKeyFigureUnderItsTitle)
{
    const std::vector<std::string> titles = board::columnTitles();
    ASSERT_EQ(titles.size(), static_cast<std::size_t>(board::kAllColumns));
    const std::vector<std::string> wanted = {"击键", "码长", "回改", "退格", "键准"};
    EXPECT_EQ(std::vector<std::string>(titles.begin() + board::kFirstKeyColumn, titles.end()),
              wanted);
    const std::vector<std::string> cells = board::cellsOf(lineWithKeys(), 1);
    EXPECT_EQ(std::vector<std::string>(cells.begin() + board::kFirstKeyColumn, cells.end()),
              (std::vector<std::string>{"0.07", "2.00", "1", "1", "50.0%"}));
    for (int column = board::kFirstKeyColumn; column < board::kAllColumns; ++column)
        EXPECT_FALSE(board::isTextColumn(column)) << titles[static_cast<std::size_t>(column)];
    const std::vector<std::string> none = board::cellsOf(board::BoardRow{}, 1);
    for (int column = board::kFirstKeyColumn; column < board::kAllColumns; ++column)
        EXPECT_EQ(none[static_cast<std::size_t>(column)], "") << "a line without key figures";
}

TEST(KeyColumns, AreShownWhereALineHasThemAndOnlyThere)
{
    struct Case
    {
        const char* name;
        std::vector<board::BoardRow> lines;
        int columns;
    };
    const Case cases[] = {
        {"nominal: results files only",
         {board::BoardRow{}, board::BoardRow{}},
         board::kBoardColumns},
        {"nominal: one line with key figures",
         {board::BoardRow{}, lineWithKeys()},
         board::kAllColumns},
        {"robustness: no lines", {}, board::kBoardColumns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(board::columnsShown(c.lines), c.columns);
    }
}

TEST(KeyColumns, TheBoardCountsTheKeysAgainFromTheLog)
{
    core::FinishedTest test;
    test.name = "张三";
    test.minutes = 1;
    test.keystrokeLog = keyedLog();
    test.keys = {9.0, 9.0, 9, 9, 0.99}; // as a history changed by hand says
    board::BoardRow row = board::boardRowOf(std::move(test), "pc1/History.db");
    EXPECT_EQ(row.keys.backspaces, 9) << "the line takes the history's figures across";
    const std::string log = row.keystrokeLog;
    board::checkLine(row, board::SampleFolders{});
    EXPECT_EQ(row.keys.backspaces, 1);
    EXPECT_EQ(row.keys.corrections, 1);
    EXPECT_EQ(row.keys.keyAccuracy, 0.5);
    EXPECT_EQ(row.keys.keysACharacter, 2.0);

    const board::TypistPage page = board::typistPageOf(row, log, nullptr);
    EXPECT_EQ(page.keys, row.keys) << "the typist's page shows what the board counted";

    board::BoardRow unlogged = lineWithKeys();
    board::checkLine(unlogged, board::SampleFolders{});
    EXPECT_EQ(unlogged.keys, lineWithKeys().keys) << "no log to count them from: as recorded";
}

} // namespace
} // namespace quarvel
