// 击键, 码长, 回改, 退格 and 键准 counted from small keystroke logs: keys typed one by one, keys
// taken back with Backspace, an input method's commit paid by its pinyin, and logs that say
// nothing of the keys.
#include "core/key_figures.h"
#include "core/keystroke_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace quarvel::core;

namespace {

constexpr KeyPayment keys(std::uint32_t presses, std::uint32_t backspaces = 0)
{
    return {KeySource::Keyboard, presses, backspaces};
}

/** A change of the box: `removed` bytes before the end taken away, `added` put there. */
struct Step
{
    std::int64_t atMs;
    std::size_t removed;
    const char* addedUtf8;
    EditRoute route;
    KeyPayment payment;
};

std::string logOf(const std::vector<Step>& steps)
{
    KeystrokeLog log;
    std::size_t size = 0;
    for (const Step& step : steps) {
        TypedChange change;
        change.position = size - step.removed;
        change.removed = step.removed;
        change.added = ansiFromUtf8(step.addedUtf8);
        change.route = step.route;
        change.payment = step.payment;
        log.record(step.atMs, change);
        if (step.route != EditRoute::RefusedCommit)
            size = size - step.removed + change.added.size();
    }
    return log.bytes();
}

constexpr EditRoute kKey = EditRoute::Key;
constexpr EditRoute kCommit = EditRoute::InputMethodCommit;

TEST(KeyFigures, AreCountedFromTheKeysThatPaidForEachChange)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::int32_t minutes;
        KeyFigures wanted;
    };
    const Case cases[] = {
        {"robustness: no log", {}, 1, {}},
        {"nominal: four keys, none taken back",
         {{100, 0, "a", kKey, keys(1)},
          {200, 0, "b", kKey, keys(1)},
          {300, 0, "c", kKey, keys(1)},
          {400, 0, "d", kKey, keys(1)}},
         1,
         {4.0 / 60, 1.0, 0, 0, 1.0}},
        {"nominal: a key taken back with Backspace and typed again",
         {{100, 0, "a", kKey, keys(1)},
          {200, 0, "x", kKey, keys(1)},
          {300, 1, "", kKey, keys(1, 1)},
          {400, 0, "b", kKey, keys(1)}},
         1,
         // Four presses, two characters kept: the wrong key and its Backspace were taken back.
         {4.0 / 60, 2.0, 1, 1, 0.5}},
        {"nominal: a commit of two characters paid by its pinyin and a space",
         {{900, 0, "中国", kCommit, keys(12)}},
         2,
         {12.0 / 120, 6.0, 0, 0, 1.0}},
        {"nominal: a pinyin mistyped and mended inside the composition",
         // zhogn, two Backspaces, ng and the space: ten presses for 中, of which four went back.
         {{900, 0, "中", kCommit, keys(10, 2)}},
         1,
         {10.0 / 60, 10.0, 0, 2, 0.6}},
        {"nominal: a committed word taken back with two Backspaces",
         {{900, 0, "中国", kCommit, keys(10)},
          {1000, 2, "", kKey, keys(1, 1)},
          {1100, 2, "", kKey, keys(1, 1)},
          {2000, 0, "人", kCommit, keys(4)}},
         1,
         {16.0 / 60, 16.0, 2, 2, 4.0 / 16}},
        {"robustness: a log whose changes say nothing of the keys (a window that could not see "
         "them)",
         {{100, 0, "a", kKey, {KeySource::Unconfirmed, 0, 0}},
          {200, 0, "b", kKey, {KeySource::Unconfirmed, 0, 0}}},
         1,
         {}},
        {"robustness: keys from XTEST pay nothing: no keyboard press at all",
         {{100, 0, "a", kKey, {KeySource::Xtest, 0, 0}}},
         1,
         {0.0, 0.0, 0, 0, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = c.steps.empty() ? std::string() : logOf(c.steps);
        const KeyFigures got = keyFiguresOf(log, c.minutes);
        const auto near = [](const std::optional<double>& a, const std::optional<double>& b) {
            return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-9);
        };
        EXPECT_TRUE(near(got.keysASecond, c.wanted.keysASecond));
        EXPECT_TRUE(near(got.keysACharacter, c.wanted.keysACharacter));
        EXPECT_EQ(got.corrections, c.wanted.corrections);
        EXPECT_EQ(got.backspaces, c.wanted.backspaces);
        EXPECT_TRUE(near(got.keyAccuracy, c.wanted.keyAccuracy))
            << got.keyAccuracy.value_or(-1) << " against " << c.wanted.keyAccuracy.value_or(-1);
    }
}

TEST(KeyFigures, ALogOfTheVersionBeforeKeyPaymentsOrOneThatDoesNotReadGivesNone)
{
    // Version 1: the header, a key of "a" at 100 ms, no payment.
    const std::string before("QKLG\x01\x00\x10\xC8\x01"
                             "a",
                             10);
    ASSERT_EQ(replayKeystrokeLog(before), "a") << "a log that reads";
    EXPECT_EQ(keyFiguresOf(before, 1), KeyFigures{});
    EXPECT_EQ(keyFiguresOf("not a log", 1), KeyFigures{});
}

} // namespace
