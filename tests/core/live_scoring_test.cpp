// Live scoring: counters and colouring after every change of the typed text.
#include "core/ansi_text.h"
#include "core/live_scoring.h"
#include "core/typing_test.h"
#include "tests/support/element_model.h"

#include <gtest/gtest.h>

#include <random>

using namespace quarvel::core;
using quarvel::testing::ElementModel;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

struct ScoreCase
{
    const char* name;
    AnsiString sample;
    AnsiString typed;
    std::int64_t correct;
    std::int64_t wrong;
    std::int64_t points;
};

TEST(LiveScoring, ComparesByteByByteByPosition)
{
    const ScoreCase cases[] = {
        {"nominal: one wrong letter", "abc", "abd", 2, 1, -2},
        {"nominal: all correct", "abc", "abc", 3, 0, 3},
        {"nominal: empty typed text", "abc", "", 0, 0, 0},
        {"nominal: beyond the sample's end", "abc", "abcde", 3, 2, -5},
        {"nominal: an extra byte shifts the rest", "abc", "xabc", 0, 4, -16},
        {"nominal: Chinese typed right counts two", A("中文"), A("中文"), 4, 0, 4},
        {"nominal: other Chinese character counts two wrong", A("中文"), A("中字"), 2, 2, -6},
        // 啊 (B0A1) and 阿 (B0A2) share their lead byte.
        {"nominal: shared lead byte counts one and one", A("啊"), A("阿"), 1, 1, -3},
        {"nominal: Chinese for a letter shifts by one byte", "abc", A("中") + "bc", 0, 4, -16},
        {"nominal: line break typed where the sample has one", "a\r\nb", "a\r\nb", 4, 0, 4},
        {"nominal: empty sample, every byte wrong", "", "ab", 0, 2, -8},
        {"nominal: long text crosses the word-wise loop", std::string(37, 'q') + "z",
         std::string(37, 'q') + "y" + std::string(9, 'q'), 37, 10, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Score score = scoreTyping(c.sample, c.typed);
        EXPECT_EQ(score.typed, static_cast<std::int64_t>(c.typed.size()));
        EXPECT_EQ(score.correct, c.correct);
        EXPECT_EQ(score.wrong, c.wrong);
        EXPECT_EQ(score.points(), c.points);
    }
}

TEST(LiveScoring, EqualBytesCountedAtEveryOffset)
{
    // Differences at every byte of an eight-byte word are each found once.
    const std::string sample(64, 'a');
    for (std::size_t at = 0; at < 64; ++at) {
        std::string typed = sample;
        typed[at] = static_cast<char>(0x80 + at);
        EXPECT_EQ(scoreTyping(sample, typed).wrong, 1) << "at " << at;
    }
}

TEST(LiveScoring, KeptPassEqualsTheFullPassOverRandomEdits)
{
    // Random edits of every kind a typist makes (typing at the end, deleting, editing in the
    // middle, pasting a block) and now and then a new sample; lengths cross many blocks. After
    // every edit the kept pass, told how far the texts are unchanged, scores as the full pass.
    std::mt19937 random(20261216);
    const auto bytes = [&](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += static_cast<char>(random() % 3 == 0 ? 0xB0 + random() % 8 : 'a' + random() % 3);
        return text;
    };
    std::string sample = bytes(30000);
    std::string typed;
    LiveScore kept;
    std::size_t unchanged = 0;
    for (int step = 0; step < 3000; ++step) {
        const std::size_t at = typed.empty() ? 0 : random() % (typed.size() + 1);
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            unchanged = std::min(unchanged, typed.size());
            typed += bytes(1 + random() % 3);
            break;
        case 3: {
            const std::size_t n = std::min<std::size_t>(typed.size() - at, 1 + random() % 4);
            typed.erase(at, n);
            unchanged = std::min(unchanged, at);
            break;
        }
        case 4:
            typed.insert(at, bytes(1 + random() % 2));
            unchanged = std::min(unchanged, at);
            break;
        case 5:
            typed.insert(at, bytes(random() % 9000));
            unchanged = std::min(unchanged, at);
            break;
        case 6:
            if (random() % 20 == 0) {
                sample = bytes(random() % 40000);
                unchanged = 0;
            }
            break;
        default:
            if (random() % 50 == 0) {
                typed.clear();
                unchanged = 0;
            }
            break;
        }
        const Score full = scoreTyping(sample, typed);
        const Score score = kept.update(sample, typed, unchanged);
        ASSERT_EQ(score.correct, full.correct) << "step " << step;
        ASSERT_EQ(score.typed, full.typed) << "step " << step;
        unchanged = typed.size();
    }
}

class ScoringPass : public ::testing::Test
{
protected:
    ScoringPass()
    {
        model.onTypedTextChange = [this] { test.RichEdit2Change(); };
        model.sample.text = "abc";
    }
    ElementModel model;
    ProgramFiles files{"/nonexistent/"};
    SystemClock clock;
    TypingTest test{model, files, clock};
};

TEST(LiveScoring, LongTextsPastTheVectorCountersRange)
{
    // Well past 255 blocks of 32 bytes, where the byte counters are summed and start again.
    std::string sample(100003, 'a');
    std::string typed = sample;
    for (std::size_t i = 0; i < typed.size(); i += 1000)
        typed[i] = 'b';
    const Score score = scoreTyping(sample, typed + "xy");
    EXPECT_EQ(score.wrong, 101 + 2);
    EXPECT_EQ(score.correct, 100003 - 101);
}

TEST_F(ScoringPass, ShowsTheCountersAndColoursTheCoveredSample)
{
    model.type("abd");
    EXPECT_EQ(model.text(TextElement::srzs), "3");
    EXPECT_EQ(model.text(TextElement::jczs), "2");
    EXPECT_EQ(model.text(TextElement::cwzs), "1");
    EXPECT_EQ(model.text(TextElement::szdf), "-2");
    EXPECT_EQ(model.redBytes, 3u);
    EXPECT_EQ(test.CorrectCount, 2);
    EXPECT_EQ(test.ErrorCount, 1);
}

TEST_F(ScoringPass, DeletingRaisesTheScoreAgainAndClearingZeroesIt)
{
    model.type("abx");
    model.type("ab");
    EXPECT_EQ(model.text(TextElement::szdf), "2");
    EXPECT_EQ(model.redBytes, 2u);
    model.clearTypedText();
    for (auto label : {TextElement::srzs, TextElement::jczs, TextElement::cwzs, TextElement::szdf})
        EXPECT_EQ(model.text(label), "0");
    EXPECT_EQ(model.redBytes, 0u);
    EXPECT_EQ(test.CorrectCount + test.ErrorCount, 0);
}

} // namespace
