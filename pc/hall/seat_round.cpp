// The round as a PC follows it, each step on the window's thread.
#include "seat_round.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/integer_text.h"
#include "core/main_elements.h"
#include "core/program_files.h"
#include "core/round_test.h"
#include "core/running_test.h"
#include "core/typing_test.h"

#include <algorithm>
#include <chrono>

namespace quarvel::pc {
namespace {

std::string twoDigits(std::int64_t n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

/** "mm:ss", or "h:mm:ss" from an hour on; never below zero. */
std::string countdownText(std::int64_t ms)
{
    const std::int64_t seconds = (std::max<std::int64_t>(0, ms) + 999) / 1000;
    if (seconds >= 3600)
        return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
               twoDigits(seconds % 60);
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

/** The round is over by its length, extensions included, whatever this PC did in it. */
bool pastItsEnd(const hall::ContestRound& round, std::int64_t serverNow)
{
    return serverNow >= round.startsAtMs + std::int64_t{round.minutes} * 60'000;
}

/**
 * Where a seat's time in the round ends on the server's clock: its first start (the server
 * keeps it) and the round's minutes, or the early end when that comes first.
 */
std::int64_t seatEndsAtMs(const hall::ContestRound& round, std::int64_t latenessMs)
{
    const std::int64_t ends = round.startsAtMs + latenessMs + std::int64_t{round.minutes} * 60'000;
    return round.endedAtMs ? std::min(ends, *round.endedAtMs) : ends;
}

std::int64_t systemClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/** How long before a round's start the typist's own tests are refused. */
constexpr std::int64_t kPracticeEndsBeforeStartMs = 5 * 60'000;

/** The longest wait for an early end: a day, far beyond any round's length. */
constexpr std::int64_t kLongestEndWaitMs = 24LL * 3600 * 1000;

} // namespace

SeatRound::SeatRound(EventLoop& loop, std::function<std::int64_t()> systemMs)
    : m_loop(loop), m_systemMs(std::move(systemMs)),
      m_countdown(loop.timer([this] { countdownTick(); })),
      m_progress(loop.timer([this] { sendProgress(); })), m_end(loop.timer([this] { endNow(); })),
      m_self(std::make_shared<SeatRound*>(this))
{
    if (!m_systemMs)
        m_systemMs = systemClockMs;
}

SeatRound::~SeatRound()
{
    // The watcher's thread ends first: nothing is handed to this link once it is going.
    m_posts.reset();
}

void SeatRound::setPosts(std::unique_ptr<RoundPosts> posts)
{
    m_posts = std::move(posts);
}

void SeatRound::setSystemClock(std::function<std::int64_t()> systemMs)
{
    m_systemMs = systemMs ? std::move(systemMs) : systemClockMs;
}

void SeatRound::reportNews(const hall::RoundNews& news)
{
    m_loop.post([self = std::weak_ptr<SeatRound*>(m_self), news] {
        if (const auto round = self.lock())
            (*round)->news(news);
    });
}

void SeatRound::reportStart(const hall::RoundStart& start)
{
    m_loop.post([self = std::weak_ptr<SeatRound*>(m_self), start] {
        if (const auto round = self.lock())
            (*round)->start(start);
    });
}

void SeatRound::attach(core::MainElements& elements, core::TypingTest& test,
                       const core::ProgramFiles& files)
{
    m_elements = &elements;
    m_test = &test;
    m_files = &files;
    if (m_pending && !m_test->running()) {
        // The start came before the window: it begins now, as late as it is.
        const hall::RoundStart start = *m_pending;
        try {
            if (!takeUpHeld(start))
                beginRound(start, std::max<std::int64_t>(0, m_systemMs() - m_pendingSinceMs));
        } catch (const core::EAbort&) {
        }
    }
    showAnnouncement();
}

void SeatRound::detach()
{
    m_countdown->stop();
    m_progress->stop();
    m_end->stop();
    m_elements = nullptr;
    m_test = nullptr;
    m_files = nullptr;
}

bool SeatRound::roundTestRunning() const
{
    return m_test && m_test->running() && !m_typedRoundId.empty() &&
           m_test->roundId() == m_typedRoundId;
}

void SeatRound::news(const hall::RoundNews& news)
{
    m_clock = news.clock;
    recordHeldIfOver(news);
    // The server answers and no longer names the round this PC types, though the round is not
    // over by its length: it was ended early while this PC could not hear of it, more than the
    // minute ago that an ended round stays named. A late test past the round's own end types on.
    if (roundTestRunning() && news.problem.empty() &&
        (!news.round || news.round->round.id != m_typedRoundId) &&
        serverNow() < m_typedRoundStartsAtMs + std::int64_t{m_typedMinutes} * 60'000)
        endNow();
    if (!news.round) {
        withdraw();
        return;
    }
    const hall::ContestRound& round = news.round->round;
    if (round.id == m_typedRoundId) {
        if (roundTestRunning())
            follow(round);
        return;
    }
    // Ended before this PC typed it, or over by its length: nothing of it is shown.
    if (round.endedAtMs || pastItsEnd(round, serverNow())) {
        withdraw();
        return;
    }
    if (m_round && m_round->round.id != round.id)
        withdraw(); // another round took its place
    m_round = *news.round;
    if (m_pending)
        m_pending->round = *news.round; // the latest length, for a late start
    if (!m_countdown->active())
        m_countdown->start(1000);
    showAnnouncement();
}

void SeatRound::start(const hall::RoundStart& start)
{
    if (start.round.round.id == m_typedRoundId)
        return;
    m_round = start.round;
    if (!m_countdown->active())
        m_countdown->start(1000);
    if (!m_elements || m_test->running()) {
        // Begun by 开始 once the typist's own test is over (or at once, when the window comes).
        m_pending = start;
        m_pendingSinceMs = m_systemMs();
        return;
    }
    if (takeUpHeld(start))
        return;
    try {
        beginRound(start, 0);
    } catch (const core::EAbort&) {
        // Refused as 开始 refuses (no name, without a roster): said already; the typist
        // gives a name and starts it with 开始, late.
        m_pending = start;
        m_pendingSinceMs = m_systemMs();
        showAnnouncement();
    }
}

void SeatRound::beginRound(const hall::RoundStart& start, std::int64_t delayMs)
{
    const hall::SeatRound& seat = start.round;
    core::RoundTest test;
    test.roundId = seat.round.id;
    test.sampleBytes = start.sampleBytes;
    test.name = seat.mine ? core::ansiFromUtf8(seat.mine->name)
                          : m_elements->text(core::TextElement::Edit1);
    test.minutes = seat.round.minutes;
    test.latenessMs = std::max<std::int64_t>(0, start.latenessMs + delayMs);
    const std::string minutesBefore = m_elements->text(core::TextElement::MaskEdit1);
    m_test->startRound(test);
    m_minutesBefore = minutesBefore;
    roundTaken(seat.round, start.startedAtMs + delayMs, test.latenessMs);
}

void SeatRound::roundTaken(const hall::ContestRound& round, std::int64_t startedAtMs,
                           std::int64_t latenessMs)
{
    m_typedRoundId = round.id;
    m_typedMinutes = round.minutes;
    m_typedRoundStartsAtMs = round.startsAtMs;
    m_startedAtMs = startedAtMs;
    m_latenessMs = latenessMs;
    m_round.reset();
    m_pending.reset();
    m_countdown->stop();
    m_showing = false;
    m_rosterName = false; // the running test holds the name box locked now
    if (m_posts)
        m_posts->postStart(m_typedRoundId, m_startedAtMs,
                           core::utf8FromAnsi(m_elements->text(core::TextElement::Edit1)));
    m_progress->start(hall::RoundWatcher::kProgressPeriod.count());
    follow(round);
}

bool SeatRound::takeUpHeld(const hall::RoundStart& start)
{
    const core::RunningTest* held = m_test->heldRoundTest();
    const hall::ContestRound& round = start.round.round;
    if (!held || held->roundId != round.id)
        return false;
    // The seat's time in the round runs from its first start, which the server keeps, whatever
    // the time this PC was down; it never goes past the round's end.
    const std::int64_t latenessMs = std::max<std::int64_t>(0, held->startLatenessMs);
    const std::int64_t startedAtMs = round.startsAtMs + latenessMs;
    const std::int64_t secondsLeft = std::min<std::int64_t>(
        (seatEndsAtMs(round, latenessMs) - serverNow()) / 1000, std::int64_t{round.minutes} * 60);
    const std::string minutesBefore = m_elements->text(core::TextElement::MaskEdit1);
    if (secondsLeft > 0 && m_test->resumeRound(start.sampleBytes, round.minutes,
                                               static_cast<std::int32_t>(secondsLeft))) {
        m_minutesBefore = minutesBefore;
        // The sample box no longer shows the announcement: the test's text is in it.
        roundTaken(round, startedAtMs, latenessMs);
        return true;
    }
    // Over, or on a text it did not run on: kept as it stood, and this PC has typed the round.
    m_typedRoundId = round.id;
    m_typedMinutes = round.minutes;
    m_typedRoundStartsAtMs = round.startsAtMs;
    withdraw();
    m_test->recordHeldRound();
    return true;
}

void SeatRound::recordHeldIfOver(const hall::RoundNews& news)
{
    if (!m_test || m_test->running() || !news.problem.empty())
        return;
    const core::RunningTest* held = m_test->heldRoundTest();
    if (!held)
        return;
    // The server answers and names no longer the held test's round, or names it over: it
    // cannot go on any more.
    if (news.round && news.round->round.id == held->roundId &&
        serverNow() <
            seatEndsAtMs(news.round->round, std::max<std::int64_t>(0, held->startLatenessMs)))
        return;
    m_typedRoundId = held->roundId;
    m_test->recordHeldRound();
}

void SeatRound::follow(const hall::ContestRound& round)
{
    if (round.minutes > m_typedMinutes) {
        m_test->extendRunning((round.minutes - m_typedMinutes) * 60);
        m_typedMinutes = round.minutes;
    }
    if (!round.endedAtMs)
        return;
    const std::int64_t left = *round.endedAtMs - serverNow();
    if (left <= 0)
        endNow();
    else if (!m_end->active())
        m_end->startOnce(std::min(left, kLongestEndWaitMs));
}

void SeatRound::endNow()
{
    if (!roundTestRunning())
        return;
    m_end->stop();
    sendProgress(); // the figures the test ends with
    m_progress->stop();
    // The minutes come back whatever the finish throws (a record the folder did not take).
    const struct AfterEnd
    {
        SeatRound* round;
        ~AfterEnd() { round->restoreMinutes(); }
    } afterEnd{this};
    m_test->endRunningNow();
}

void SeatRound::restoreMinutes() noexcept
{
    if (!m_minutesBefore || !m_elements || m_test->running())
        return;
    try {
        m_elements->setText(core::TextElement::MaskEdit1, *m_minutesBefore);
    } catch (...) {
        // The box keeps the round's minutes; the typist sets them again.
    }
    m_minutesBefore.reset();
}

void SeatRound::sendProgress()
{
    if (!roundTestRunning()) {
        m_progress->stop();
        return;
    }
    hall::SeatProgress progress;
    progress.startedAtMs = m_startedAtMs;
    progress.latenessMs = m_latenessMs;
    progress.sentAtMs = serverNow();
    progress.typedBytes = core::StrToInt(m_elements->text(core::TextElement::srzs));
    progress.correctBytes = core::StrToInt(m_elements->text(core::TextElement::jczs));
    progress.wrongBytes = core::StrToInt(m_elements->text(core::TextElement::cwzs));
    progress.keystrokeLog = m_test->keystrokeLog().bytes();
    if (m_posts)
        m_posts->postProgress(m_typedRoundId, std::move(progress));
}

void SeatRound::beforeTestTick()
{
    // The round hears the figures the test ends with, not those of two seconds before.
    if (roundTestRunning() && m_test->RemainingSeconds <= 1)
        sendProgress();
}

void SeatRound::testTicked() noexcept
{
    if (roundTestRunning())
        return;
    m_progress->stop();
    restoreMinutes();
}

void SeatRound::countdownTick()
{
    if (m_round && !m_pending && pastItsEnd(m_round->round, serverNow())) {
        withdraw();
        return;
    }
    showAnnouncement();
}

bool SeatRound::takeButton1()
{
    if (!m_elements || m_test->running())
        return false;
    if (m_pending) {
        const hall::RoundStart start = *m_pending;
        if (!takeUpHeld(start))
            beginRound(start, std::max<std::int64_t>(0, m_systemMs() - m_pendingSinceMs));
        return true;
    }
    // A round far ahead (tomorrow's) leaves 开始 to the typist until shortly before its start.
    if (!m_round || m_round->round.startsAtMs - serverNow() > kPracticeEndsBeforeStartMs)
        return false;
    m_elements->showMessage(core::ansiFromUtf8("比赛\"" + m_round->round.title +
                                               "\"就要开始了, 现在不能开始个人测试; "
                                               "比赛开始时测试会自动开始."));
    return true;
}

void SeatRound::showAnnouncement()
{
    if (!m_round || !m_elements || m_test->running())
        return;
    if (m_round->mine && !m_rosterName && !m_pending) {
        // The roster names the typist: the name box holds that name, and no other.
        m_elements->setText(core::TextElement::Edit1, core::ansiFromUtf8(m_round->mine->name));
        m_elements->setInputLocked(true);
        m_rosterName = true;
    }
    m_elements->loadSample(core::RichText{core::ansiFromUtf8(announcementText()), {}});
    m_showing = true;
}

std::string SeatRound::announcementText() const
{
    const hall::ContestRound& round = m_round->round;
    std::string when;
    if (m_pending)
        when = m_elements->text(core::TextElement::Edit1).empty()
                   ? "比赛已开始, 请输入姓名后按\"开始\""
                   : "比赛已开始, 请按\"开始\"参加";
    else if (round.startsAtMs > serverNow())
        when = "距开始还有 " + countdownText(round.startsAtMs - serverNow());
    else
        when = "比赛已开始, 正在取比赛的文章";
    return "比赛: " + round.title + "\r\n时长: " + std::to_string(round.minutes) + " 分钟\r\n" +
           when;
}

void SeatRound::withdraw()
{
    m_countdown->stop();
    m_pending.reset();
    m_round.reset();
    if (!m_elements || m_test->running()) {
        m_showing = false;
        return;
    }
    if (m_rosterName) {
        m_elements->setText(core::TextElement::Edit1, {});
        m_elements->setInputLocked(false);
        m_rosterName = false;
    }
    if (m_showing) {
        m_showing = false;
        m_elements->loadSample(m_files->loadNotice());
    }
}

} // namespace quarvel::pc
