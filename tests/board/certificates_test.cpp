// Certificates go to the first places as the ranking places them: a place shared, shared.
#include "board/certificates.h"
#include "board/ranking.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quarvel;
using board::BoardRow;
using board::Certificate;

namespace {

BoardRow lineOf(const char* name, std::int64_t score)
{
    BoardRow row;
    row.name = name;
    row.score = score;
    row.correct = score;
    return row;
}

TEST(Certificates, GoToTheFirstPlacesTiesIncluded)
{
    const std::vector<BoardRow> lines =
        board::ranking({lineOf("甲", 90), lineOf("乙", 80), lineOf("丙", 80), lineOf("丁", 70)},
                       board::RankBy::Latest);
    const std::vector<int> placed = board::places(lines);
    const auto names = [](const std::vector<Certificate>& certificates) {
        std::vector<std::pair<std::string, int>> named;
        for (const Certificate& each : certificates)
            named.emplace_back(each.name, each.place);
        return named;
    };
    using Named = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(names(board::certificatesOf(lines, placed, 1)), (Named{{"甲", 1}}));
    // Second place is shared: both get one, and no third place is given.
    EXPECT_EQ(names(board::certificatesOf(lines, placed, 2)),
              (Named{{"甲", 1}, {"乙", 2}, {"丙", 2}}));
    EXPECT_EQ(names(board::certificatesOf(lines, placed, 3)),
              (Named{{"甲", 1}, {"乙", 2}, {"丙", 2}}));
    EXPECT_EQ(board::certificatesOf(lines, placed, 10).size(), 4u);
    EXPECT_EQ(board::certificatesOf(lines, placed, 1).front().score, 90);
}

TEST(Certificates, CarryTheTestsLocalDate)
{
    BoardRow line = lineOf("甲", 90);
    line.finishedUtc = "2026-12-16T09:10:00.000Z";
    const std::vector<BoardRow> lines{line, lineOf("乙", 10)};
    const auto certificates = board::certificatesOf(lines, {1, 2}, 2);
    ASSERT_EQ(certificates.size(), 2u);
    EXPECT_EQ(certificates[0].date.size(), 10u);
    EXPECT_TRUE(certificates[0].date.starts_with("2026-12-1"));
    EXPECT_TRUE(certificates[1].date.empty()); // a results file's line has none
}

} // namespace
