// The scoring pass: one comparison over the texts, then each counter written once.
#include "live_scoring.h"

#include "integer_text.h"
#include "typing_test.h"

#include <bit>
#include <cstring>

namespace quarvel::core {
namespace {

/** Counts the positions where the two ranges hold equal bytes, eight at a time. */
std::int64_t countEqualBytes(const char* a, const char* b, std::size_t n)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    std::int64_t equal = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const std::uint64_t diff = x ^ y;
        // High bit of each byte set exactly where that byte of diff is zero.
        const std::uint64_t zeroBytes = ~(((diff & low7) + low7) | diff | low7);
        equal += std::popcount(zeroBytes);
    }
    for (; i < n; ++i)
        equal += a[i] == b[i];
    return equal;
}

} // namespace

Score scoreTyping(std::string_view sample, std::string_view typed)
{
    Score score;
    score.typed = static_cast<std::int64_t>(typed.size());
    const std::size_t overlap = std::min(sample.size(), typed.size());
    score.correct = countEqualBytes(sample.data(), typed.data(), overlap);
    score.wrong = score.typed - score.correct;
    return score;
}

void TypingTest::RichEdit2Change()
{
    MainElements& e = m_elements;
    const AnsiString typed = e.typedText();
    const AnsiString sample = e.sampleText();
    const Score score = scoreTyping(sample, typed);

    CorrectCount = static_cast<std::int32_t>(score.correct);
    ErrorCount = static_cast<std::int32_t>(score.wrong);
    e.setText(TextElement::srzs, IntToStr(score.typed));
    e.colourSample(typed.size());
    e.setText(TextElement::jczs, IntToStr(score.correct));
    e.setText(TextElement::cwzs, IntToStr(score.wrong));
    e.setText(TextElement::szdf, IntToStr(score.points()));
}

} // namespace quarvel::core
