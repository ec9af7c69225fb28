// The stream's pace is the PC's steady clock: the server stamps each report by its own.
#include "live_stream.h"

#include "core/typing_test.h"

namespace quarvel::pc {

namespace {

std::int64_t steadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** A tick comes a little early or late: a report is due when its period has nearly passed. */
constexpr std::int64_t kTickSlackMs = 500;

} // namespace

LiveStream::LiveStream(LivePosts& posts, std::function<std::int64_t()> steadyMs)
    : m_posts(posts), m_steadyMs(steadyMs ? std::move(steadyMs) : steadyClockMs)
{
}

void LiveStream::beforeTick(const core::TypingTest& test)
{
    if (!test.running() || test.testId().empty())
        return;
    const std::int32_t minutes = (test.totalSeconds() + 59) / 60;
    const std::int64_t now = m_steadyMs();
    if (test.testId() != m_testId || minutes > m_minutes) {
        const bool fresh = test.testId() != m_testId;
        m_testId = test.testId();
        m_minutes = minutes;
        m_posts.postLiveStart(m_testId, m_minutes);
        if (fresh) {
            m_lastPostMs = now;
            return;
        }
    }
    // The figures it ends with go before its last second, as a round's do.
    if (now - m_lastPostMs < kPeriod.count() - kTickSlackMs && test.RemainingSeconds > 1)
        return;
    m_lastPostMs = now;
    m_posts.postLiveProgress(m_testId, std::int64_t{test.CorrectCount} + test.ErrorCount);
}

} // namespace quarvel::pc
