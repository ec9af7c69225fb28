// The ten-second curve's text: joined as the stores keep it, split strictly for a server's
// rows and tolerantly for the history's own.
#include "core/curve_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace quarvel::core;

namespace {

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

struct SplitCase
{
    const char* name;
    std::string text;
    PointNoNumber rule;
    std::size_t mostPoints;
    std::vector<std::int64_t> curve;
};

TEST(CurveText, SplitsEachTextAsItsReaderNeeds)
{
    const auto strict = PointNoNumber::EndsCurve;
    const auto tolerant = PointNoNumber::ReadsAsItsStart;
    const SplitCase cases[] = {
        {"nominal: three points", "12,40,77", strict, kAll, {12, 40, 77}},
        {"nominal: the same read tolerantly", "12,40,77", tolerant, kAll, {12, 40, 77}},
        {"nominal: no text, no points", "", strict, kAll, {}},
        {"nominal: one point", "5", tolerant, kAll, {5}},
        {"bounded: no more points than asked for", "1,2,3,4", strict, 2, {1, 2}},
        {"bounded: tolerant too", "1,x,3,4", tolerant, 3, {1, 0, 3}},
        {"strict: a point that is no number ends the curve", "1,x,3", strict, kAll, {1}},
        {"strict: an empty point ends it", "1,,3", strict, kAll, {1}},
        {"strict: a number with more after it ends it", "1,2a,3", strict, kAll, {1}},
        {"strict: a number past 64 bits ends it", "1,99999999999999999999,3", strict, kAll, {1}},
        {"strict: a trailing comma adds no point", "1,2,", strict, kAll, {1, 2}},
        {"tolerant: a point that is no number reads 0", "1,x,3", tolerant, kAll, {1, 0, 3}},
        {"tolerant: an empty point reads 0", "1,,3", tolerant, kAll, {1, 0, 3}},
        {"tolerant: a number with more after it reads as its start",
         "1,2a,3",
         tolerant,
         kAll,
         {1, 2, 3}},
        {"tolerant: a number past 64 bits reads 0",
         "99999999999999999999,5",
         tolerant,
         kAll,
         {0, 5}},
        {"tolerant: a trailing comma adds no point", "1,2,", tolerant, kAll, {1, 2}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitCurve(c.text, c.rule, c.mostPoints), c.curve) << c.name;
}

TEST(CurveText, JoinsWhatEitherSplitReadsBack)
{
    const std::vector<std::vector<std::int64_t>> curves = {
        {}, {0}, {12, 40, 77}, {INT64_MAX, 0, 1}, {-3, 4}};
    for (const auto& curve : curves) {
        const std::string text = curveText(curve);
        EXPECT_EQ(text.find(' '), std::string::npos) << text;
        EXPECT_EQ(splitCurve(text, PointNoNumber::EndsCurve), curve) << text;
        EXPECT_EQ(splitCurve(text, PointNoNumber::ReadsAsItsStart), curve) << text;
    }
    EXPECT_EQ(curveText({12, 40, 77}), "12,40,77");
    EXPECT_EQ(curveText({}), "");
}

} // namespace
