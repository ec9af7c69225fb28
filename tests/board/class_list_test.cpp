// The organiser's class list: read strictly, naming the line at fault; the ranking by class.
#include "board/class_list.h"
#include "board/ranking.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarvel;
using board::BoardRow;
using quarvel::testing::TempFolder;

namespace {

std::string refusal(const std::string& bytes)
{
    TempFolder folder;
    folder.write("classes.csv", bytes);
    try {
        board::readClassList(folder.path("classes.csv"));
    } catch (const core::Exception& error) {
        return core::utf8FromAnsi(error.message());
    }
    return "read";
}

TEST(ClassList, ReadsUtf8AndGbkAlike)
{
    TempFolder folder;
    const std::string text = "姓名,班级\r\n张三, 一班\r\n\r\n李四,二班\r\n";
    folder.write("utf8.csv", "\xEF\xBB\xBF" + text);
    folder.write("gbk.csv", core::ansiFromUtf8(text));
    const board::ClassList expected{{"张三", "一班"}, {"李四", "二班"}};
    EXPECT_EQ(board::readClassList(folder.path("utf8.csv")), expected);
    EXPECT_EQ(board::readClassList(folder.path("gbk.csv")), expected);
}

TEST(ClassList, ABadLineIsRefusedByItsNumber)
{
    const struct
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> named;
    } rows[] = {
        {"no class", "张三,一班\n李四\n", {"班级名单", "第 2 行", "李四"}},
        {"an empty name", "张三,一班\n,二班\n", {"第 2 行"}},
        {"a third field", "张三,一班,多余\n", {"第 1 行"}},
        {"a name twice", "张三,一班\n李四,二班\n张三,二班\n", {"第 3 行", "张三", "已在前面列出"}},
        {"nothing in it", "\n\n", {"没有"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string message = refusal(row.bytes);
        for (const std::string& named : row.named)
            EXPECT_NE(message.find(named), std::string::npos) << message;
    }
}

BoardRow lineOf(const char* name, std::int64_t score)
{
    BoardRow row;
    row.name = name;
    row.score = score;
    row.correct = score;
    return row;
}

TEST(ClassRanking, EachClassRanksOnItsOwn)
{
    const auto ranked =
        board::ranking({lineOf("甲", 90), lineOf("乙", 80), lineOf("丙", 70), lineOf("丁", 60)},
                       board::RankBy::Latest);
    const board::ClassRanking byClass =
        board::rankedByClass(ranked, {{"甲", "二班"}, {"乙", "一班"}, {"丙", "二班"}});
    std::vector<std::string> order;
    for (const BoardRow& line : byClass.lines)
        order.push_back(line.group + " " + line.name);
    EXPECT_EQ(order, (std::vector<std::string>{"一班 乙", "二班 甲", "二班 丙", "未分班 丁"}));
    EXPECT_EQ(byClass.places, (std::vector<int>{1, 1, 2, 1}));
    const std::string csv = board::classRankingCsv(byClass, false);
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF班级,名次,姓名,得分")) << csv;
    EXPECT_NE(csv.find("\r\n二班,2,丙,70,"), std::string::npos) << csv;
}

TEST(ClassRanking, ARoundsRosterGroupsRankEachOnItsOwn)
{
    // The groups the round's roster put on the lines; a seat not on it has none.
    std::vector<BoardRow> lines = {lineOf("甲", 90), lineOf("乙", 80), lineOf("丙", 70),
                                   lineOf("丁", 60)};
    lines[0].group = "B组";
    lines[1].group = "A组";
    lines[2].group = "B组";
    const board::ClassRanking byGroup =
        board::rankedByGroup(board::ranking(std::move(lines), board::RankBy::Latest));
    std::vector<std::string> order;
    for (const BoardRow& line : byGroup.lines)
        order.push_back(line.group + " " + line.name);
    EXPECT_EQ(order, (std::vector<std::string>{"A组 乙", "B组 甲", "B组 丙", "未分组 丁"}));
    EXPECT_EQ(byGroup.places, (std::vector<int>{1, 1, 2, 1}));
    const std::string csv = board::classRankingCsv(byGroup, false, "组别");
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF组别,名次,姓名,得分")) << csv;
}

} // namespace
