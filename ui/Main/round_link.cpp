// The round as the typing window follows it, each step on the window's thread.
#include "round_link.h"

#include "core/errors.h"
#include "core/integer_text.h"
#include "core/main_elements.h"
#include "core/program_files.h"
#include "core/round_test.h"
#include "core/typing_test.h"
#include "frame/dialogs.h"
#include "frame/reporting_errors.h"
#include "ui/qt_ansi.h"

#include <QDateTime>

#include <algorithm>

namespace quarvel::ui {
namespace {

/** "mm:ss", or "h:mm:ss" from an hour on; never below zero. */
QString countdownText(std::int64_t ms)
{
    const std::int64_t seconds = (std::max<std::int64_t>(0, ms) + 999) / 1000;
    const auto two = [](std::int64_t n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(two(seconds / 60 % 60))
            .arg(two(seconds % 60));
    return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

/** The round is over by its length, extensions included, whatever this PC did in it. */
bool pastItsEnd(const hall::ContestRound& round, std::int64_t serverNow)
{
    return serverNow >= round.startsAtMs + std::int64_t{round.minutes} * 60'000;
}

} // namespace

RoundLink::RoundLink(std::function<std::int64_t()> systemMs) : m_systemMs(std::move(systemMs))
{
    if (!m_systemMs)
        m_systemMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_countdown.setInterval(1000);
    m_progress.setInterval(static_cast<int>(hall::RoundWatcher::kProgressPeriod.count()));
    m_end.setSingleShot(true);
    connect(&m_countdown, &QTimer::timeout, this,
            frame::reportingErrors([this] { countdownTick(); }));
    connect(&m_progress, &QTimer::timeout, this,
            frame::reportingErrors([this] { sendProgress(); }));
    connect(&m_end, &QTimer::timeout, this, frame::reportingErrors([this] { endNow(); }));
}

RoundLink::~RoundLink()
{
    // The watcher's thread ends first: nothing is handed to this link once it is going.
    m_posts.reset();
}

void RoundLink::setPosts(std::unique_ptr<RoundPosts> posts)
{
    m_posts = std::move(posts);
}

void RoundLink::reportNews(const hall::RoundNews& news)
{
    QMetaObject::invokeMethod(
        this, [this, news] { frame::reportingErrors([&] { this->news(news); })(); },
        Qt::QueuedConnection);
}

void RoundLink::reportStart(const hall::RoundStart& start)
{
    QMetaObject::invokeMethod(
        this, [this, start] { frame::reportingErrors([&] { this->start(start); })(); },
        Qt::QueuedConnection);
}

void RoundLink::attach(core::MainElements& elements, core::TypingTest& test,
                       const core::ProgramFiles& files)
{
    m_elements = &elements;
    m_test = &test;
    m_files = &files;
    if (m_pending && !m_test->running()) {
        // The start came before the window: it begins now, as late as it is.
        const hall::RoundStart start = *m_pending;
        try {
            beginRound(start, std::max<std::int64_t>(0, m_systemMs() - m_pendingSinceMs));
        } catch (const core::EAbort&) {
        }
    }
    showAnnouncement();
}

void RoundLink::detach()
{
    m_countdown.stop();
    m_progress.stop();
    m_end.stop();
    m_elements = nullptr;
    m_test = nullptr;
    m_files = nullptr;
}

bool RoundLink::roundTestRunning() const
{
    return m_test && m_test->running() && !m_typedRoundId.empty() &&
           m_test->roundId() == m_typedRoundId;
}

void RoundLink::news(const hall::RoundNews& news)
{
    m_clock = news.clock;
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
    if (!m_countdown.isActive())
        m_countdown.start();
    showAnnouncement();
}

void RoundLink::start(const hall::RoundStart& start)
{
    if (start.round.round.id == m_typedRoundId)
        return;
    m_round = start.round;
    if (!m_countdown.isActive())
        m_countdown.start();
    if (!m_elements || m_test->running()) {
        // Begun by 开始 once the typist's own test is over (or at once, when the window comes).
        m_pending = start;
        m_pendingSinceMs = m_systemMs();
        return;
    }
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

void RoundLink::beginRound(const hall::RoundStart& start, std::int64_t delayMs)
{
    const hall::SeatRound& seat = start.round;
    core::RoundTest test;
    test.roundId = seat.round.id;
    test.sampleBytes = start.sampleBytes;
    test.name = seat.mine ? fromQt(QString::fromStdString(seat.mine->name))
                          : m_elements->text(core::TextElement::Edit1);
    test.minutes = seat.round.minutes;
    test.latenessMs = std::max<std::int64_t>(0, start.latenessMs + delayMs);
    m_test->startRound(test);

    m_typedRoundId = seat.round.id;
    m_typedMinutes = seat.round.minutes;
    m_typedRoundStartsAtMs = seat.round.startsAtMs;
    m_startedAtMs = start.startedAtMs + delayMs;
    m_latenessMs = test.latenessMs;
    m_round.reset();
    m_pending.reset();
    m_countdown.stop();
    m_showing = false;
    m_rosterName = false; // the running test holds the name box locked now
    if (m_posts)
        m_posts->postStart(m_typedRoundId, m_startedAtMs);
    m_progress.start();
    follow(seat.round);
}

void RoundLink::follow(const hall::ContestRound& round)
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
    else if (!m_end.isActive())
        m_end.start(static_cast<int>(std::min<std::int64_t>(left, 24LL * 3600 * 1000)));
}

void RoundLink::endNow()
{
    if (!roundTestRunning())
        return;
    m_end.stop();
    sendProgress(); // the figures the test ends with
    m_progress.stop();
    m_test->endRunningNow();
}

void RoundLink::sendProgress()
{
    if (!roundTestRunning()) {
        m_progress.stop();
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

void RoundLink::testTicked() noexcept
{
    if (!roundTestRunning())
        m_progress.stop();
}

void RoundLink::countdownTick()
{
    if (m_round && !m_pending && pastItsEnd(m_round->round, serverNow())) {
        withdraw();
        return;
    }
    showAnnouncement();
}

bool RoundLink::takeButton1()
{
    if (!m_elements || m_test->running())
        return false;
    if (m_pending) {
        const hall::RoundStart start = *m_pending;
        beginRound(start, std::max<std::int64_t>(0, m_systemMs() - m_pendingSinceMs));
        return true;
    }
    if (!m_round)
        return false;
    frame::ShowMessage(QStringLiteral("比赛\"%1\"就要开始了, 现在不能开始个人测试; "
                                      "比赛开始时测试会自动开始.")
                           .arg(QString::fromStdString(m_round->round.title)));
    return true;
}

void RoundLink::showAnnouncement()
{
    if (!m_round || !m_elements || m_test->running())
        return;
    if (m_round->mine && !m_rosterName && !m_pending) {
        // The roster names the typist: the name box holds that name, and no other.
        m_elements->setText(core::TextElement::Edit1,
                            fromQt(QString::fromStdString(m_round->mine->name)));
        m_elements->setInputLocked(true);
        m_rosterName = true;
    }
    m_elements->loadSample(core::RichText{fromQt(announcementText()), {}});
    m_showing = true;
}

QString RoundLink::announcementText() const
{
    const hall::ContestRound& round = m_round->round;
    QString when;
    if (m_pending)
        when = m_elements->text(core::TextElement::Edit1).empty()
                   ? QStringLiteral("比赛已开始, 请输入姓名后按\"开始\"")
                   : QStringLiteral("比赛已开始, 请按\"开始\"参加");
    else if (round.startsAtMs > serverNow())
        when = QStringLiteral("距开始还有 ") + countdownText(round.startsAtMs - serverNow());
    else
        when = QStringLiteral("比赛已开始, 正在取比赛的文章");
    return QStringLiteral("比赛: %1\r\n时长: %2 分钟\r\n%3")
        .arg(QString::fromStdString(round.title))
        .arg(round.minutes)
        .arg(when);
}

void RoundLink::withdraw()
{
    m_countdown.stop();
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

} // namespace quarvel::ui
