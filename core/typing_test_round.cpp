// A contest round's test: started on the round's sample, extended, or ended early with it.
#include "typing_test.h"

#include "deferred_errors.h"
#include "integer_text.h"
#include "messages.h"
#include "sha256.h"
#include "text_file.h"

#include <algorithm>

namespace quarvel::core {

void TypingTest::startRound(const RoundTest& round)
{
    MainElements& e = m_elements;
    // The same refusals as 开始, before anything changes; the name is the round's, and the
    // finish reads it, as it reads the minutes, from the window.
    checkName(round.name);
    checkMinutes(round.minutes);
    recordHeldRoundBeforeStart();
    e.setText(TextElement::Edit1, round.name);
    e.setText(TextElement::MaskEdit1, IntToStr(round.minutes));
    e.setText(TextElement::Caption, e.text(TextElement::Caption) + messages::captionJoin() +
                                        round.name + messages::testingMark());
    // Every seat types the round's own file: its digest names the sample as a file of Text/
    // is named, and no digit is drawn.
    e.loadSample(textFromFileBytes(round.sampleBytes));
    m_sampleDigit = -1;
    m_sampleSha256 = sha256Hex(round.sampleBytes);
    m_roundId = round.roundId;
    m_latenessMs = std::max<std::int64_t>(0, round.latenessMs);
    // A late start is this PC's own: it gets the round's whole length from now.
    startFresh(round.minutes);
}

void TypingTest::extendRunning(std::int32_t seconds)
{
    if (!running() || seconds <= 0)
        return;
    RemainingSeconds += seconds;
    m_testSeconds += seconds;
    m_totalSeconds += seconds;
    // The record states the length the test ran with.
    m_elements.setText(TextElement::MaskEdit1, IntToStr(m_totalSeconds / 60));
    m_elements.setText(TextElement::UsedTime, IntToStr(RemainingSeconds));
}

void TypingTest::endRunningAt(std::int64_t ticksMs)
{
    if (!running())
        return;
    const std::int64_t now = m_ticks.milliseconds();
    if (ticksMs > now) {
        // The test's last tick comes at that time; it never gets longer by this.
        const std::int64_t endSecond = (ticksMs - m_startedAt + 999) / 1000;
        if (endSecond < m_testSeconds) {
            m_testSeconds = static_cast<std::int32_t>(endSecond);
            m_endedEarly = true;
        }
        return;
    }
    m_endedEarly = m_endedEarly || RemainingSeconds > 0;
    RemainingSeconds = 0;
    m_elements.setText(TextElement::UsedTime, IntToStr(RemainingSeconds));
    DeferredErrors errors;
    finish(errors);
    errors.rethrow();
}

} // namespace quarvel::core
