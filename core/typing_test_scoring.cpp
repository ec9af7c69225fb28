// The typing box's change: the test scores what is typed and shows the four counters.
#include "typing_test.h"

#include "integer_text.h"
#include "live_scoring.h"

namespace quarvel::core {

void TypingTest::RichEdit2Change()
{
    MainElements& e = m_elements;
    const AnsiString& typed = e.typedText();
    const AnsiString& sample = e.sampleText();
    const Score score = m_score.update(sample, typed, e.takeUnchangedBytes());

    CorrectCount = static_cast<std::int32_t>(score.correct);
    ErrorCount = static_cast<std::int32_t>(score.wrong);
    e.setText(TextElement::srzs, IntToStr(score.typed));
    e.colourSample(typed.size());
    e.setText(TextElement::jczs, IntToStr(score.correct));
    e.setText(TextElement::cwzs, IntToStr(score.wrong));
    e.setText(TextElement::szdf, IntToStr(score.points()));

    // Taken at every change, so that the next one starts from this text; kept during a test.
    const TypedChange change = e.takeTypedChange();
    if (running())
        m_log.record(m_keyTimes.at(logTime(), change.keyTime), change);
}

void TypingTest::refuseCommit(std::size_t position, const AnsiString& commit)
{
    ++m_refusedCommits;
    if (running())
        m_log.record(logTime(), TypedChange{position, 0, commit, EditRoute::RefusedCommit});
}

void TypingTest::refuseUnpaid(const TypedChange& change)
{
    ++m_refusedUnpaid;
    if (!running())
        return;
    TypedChange refused = change;
    refused.removed = 0;
    refused.route = EditRoute::RefusedCommit;
    m_log.record(logTime(), refused);
}

} // namespace quarvel::core
