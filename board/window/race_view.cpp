// The progress is read each second on the view's own worker; each report is replayed there,
// only when it is new, and the window's thread only copies figures into their rows.
#include "race_view.h"

#include "race_model.h"
#include "round_worker.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

namespace quarvel::board {
namespace {

/** The projector's type against the desk's. */
constexpr double kProjectedScale = 2.2;

/** A seat's share of the sample as a bar, painted in its cell: no widget per seat. */
class ProgressBarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fills a progress bar option by hand and lets the application's style draw it. The base
    // class's paint is not called, so the bar and its centred text are the whole content of the
    // cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 3, -2, -3);
        bar.minimum = 0;
        bar.maximum = 1000;
        // The bar counts in thousandths to move smoothly: a fraction of 0.4567 becomes 456 of
        // 1000, the rest cut off. An index without a fraction reads as 0 and gives an empty bar.
        bar.progress = static_cast<int>(index.data(RaceModel::kFractionRole).toDouble() * 1000);
        bar.text = index.data(Qt::DisplayRole).toString();
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        bar.state = option.state | QStyle::State_Horizontal;
        bar.fontMetrics = option.fontMetrics;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    }
};

// Writes a span as mm:ss, or h:mm:ss from one hour on: 3725000 ms gives 1:02:05, the hours without
// a leading zero.
QString clockText(std::int64_t ms)
{
    // Rounded up, so that a countdown reaches 00:00 only when nothing is left: 59001 ms shows as
    // 01:00 and 1 ms as 00:01. A negative span counts as 0.
    const std::int64_t seconds = std::max<std::int64_t>(0, (ms + 999) / 1000);
    const auto two = [](std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QChar('0')); };
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(two(seconds / 60 % 60))
            .arg(two(seconds % 60));
    return QStringLiteral("%1:%2").arg(two(seconds / 60)).arg(two(seconds % 60));
}

} // namespace

// Takes the progress by value so that its strings, the keystroke log above all, can be moved and
// not copied; a caller done with its own moves it in.
SeatReport seatReportOf(hall::SeatProgress progress)
{
    SeatReport report;
    report.seat = std::move(progress.seat);
    report.startedAtMs = progress.startedAtMs;
    report.latenessMs = progress.latenessMs;
    report.sentAtMs = progress.sentAtMs;
    report.typedBytes = progress.typedBytes;
    report.correctBytes = progress.correctBytes;
    report.wrongBytes = progress.wrongBytes;
    report.keystrokeLog = std::move(progress.keystrokeLog);
    report.name = std::move(progress.name);
    return report;
}

// The model gets a function for the time, not a time, so a server offset that arrives later, or a
// clock set by setLocalClock, counts from its next call on.
RaceView::RaceView(const hall::ContestRound& round, std::unique_ptr<RoundService> service,
                   std::shared_ptr<const core::AnsiString> sample,
                   std::shared_ptr<StreamedProgress> streamed, QWidget* parent)
    : QWidget(parent, Qt::Window), m_round(round),
      m_worker(std::make_unique<RoundWorker>(std::move(service))), m_streamed(std::move(streamed)),
      m_reads(std::make_shared<Reads>()), m_sample(std::move(sample)),
      m_localClock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_model(new RaceModel([this] { return serverNow(); }, this))
{
    // Closing the window deletes the view, and its worker with it; whoever keeps a pointer to the
    // view must drop it then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("实时赛况 - %1").arg(QString::fromStdString(round.title)));
    // The round begins with an empty roster; askRoster's answer sets it again with the seats.
    m_model->setRound({}, round.minutes);
    if (m_sample)
        m_model->setSampleBytes(m_sample->size());

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_heading = new QLabel(QString::fromStdString(round.title), this);
    m_heading->setObjectName(QStringLiteral("heading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    m_heading->setFont(headingFont);
    m_countdown = new QLabel(this);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    m_countdown->setFont(headingFont);
    m_fullScreen = new QPushButton(QStringLiteral("全屏 (F11)"), this);
    connect(m_fullScreen, &QPushButton::clicked, this, &RaceView::toggleFullScreen);
    top->addWidget(m_heading, 1);
    top->addWidget(m_countdown);
    top->addWidget(m_fullScreen);
    layout->addLayout(top);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    layout->addWidget(m_summary);

    // The order is the places', kept by the proxy as rows change: no table made again.
    m_order = new QSortFilterProxyModel(this);
    m_order->setSourceModel(m_model);
    m_order->setSortRole(RaceModel::kSortRole);
    m_order->setDynamicSortFilter(true);
    m_table = new QTableView(this);
    m_table->setModel(m_order);
    // A view does not take ownership of its delegates, so the table is made the parent.
    m_table->setItemDelegateForColumn(RaceModel::kProgress, new ProgressBarDelegate(m_table));
    m_table->verticalHeader()->setVisible(false);
    // The vertical header is hidden but still sets the height of the rows; fixed, they all follow
    // the default size worked out from the font below.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setSortingEnabled(true);
    // The places are the first order. A click on another column's heading sorts by that column
    // instead, again by its kSortRole data and not by the text shown.
    m_table->sortByColumn(RaceModel::kPlace, Qt::AscendingOrder);
    m_table->horizontalHeader()->setSectionResizeMode(RaceModel::kProgress, QHeaderView::Stretch);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    layout->addWidget(m_table, 1);

    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(f11, &QShortcut::activated, this, &RaceView::toggleFullScreen);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape only leaves the full screen; in the plain window it does nothing.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_projecting)
            toggleFullScreen();
    });

    // A round without a roster counts as read from the start: askRoster returns at once and the
    // progress need not wait for it.
    m_rosterRead = !round.hasRoster;
    askRoster();
    // Until the answer comes, or if the call fails, the offset stays 0 and this PC's clock stands
    // for the server's.
    m_worker->ask([](RoundService& s) { return s.clockOffsetMs(); },
                  [this](std::int64_t offset) { m_offsetMs = offset; },
                  [this](const QString& message) { showProblem(message); });
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &RaceView::tick);
    m_timer->start();
    resize(1000, 700);
    // Fills the countdown and the summary before the first second is over. It asks for no roster
    // or progress, since the clock call just posted is still pending.
    tick();
}

// Defaulted here, where RoundWorker is a complete type, as its unique_ptr needs. The members go in
// reverse order, so m_sample and m_reads are released before m_worker waits for its thread; a read
// still running lives on the shared pointers it captured.
RaceView::~RaceView() = default;

// The message is kept, not just shown, because tick rewrites the summary each second. It stays
// until a progress read succeeds.
void RaceView::showProblem(const QString& message)
{
    m_problem = message;
    m_summary->setText(summaryText());
}

// On failure m_rosterRead stays false, which is what makes tick ask again.
void RaceView::askRoster()
{
    if (m_rosterRead)
        return;
    m_worker->ask(
        [id = m_round.id](RoundService& s) { return s.readRoster(id); },
        [this](std::vector<hall::RosterEntry> entries) {
            std::vector<RosterLine> roster;
            for (hall::RosterEntry& e : entries)
                roster.push_back({std::move(e.seat), std::move(e.name), std::move(e.group)});
            // The minutes are those held when the answer arrives, so a change taken by takeRound
            // meanwhile is not undone.
            m_model->setRound(roster, m_round.minutes);
            m_rosterRead = true;
            // Has to follow the flag, without which askProgress returns at once. The first
            // progress thus comes with the roster and not a period later.
            askProgress();
        },
        [this](const QString& message) { showProblem(message); });
}

void RaceView::askProgress()
{
    if (!m_rosterRead)
        return;
    // One read at a time: a slow server is asked again once it has answered.
    m_worker->ask(
        [id = m_round.id, sample = m_sample, streamed = m_streamed,
         reads = m_reads](RoundService& service) {
            // Only the logs of reports later than the latest one read come again: a seat that
            // has finished or gone silent costs the server and the hall's network nothing more.
            // A read that fails leaves the next one to bring every log.
            std::vector<std::pair<SeatReport, SeatFigures>> fresh;
            // Starts from the last limit, so a read without newer reports does not move it back.
            std::int64_t latest = reads->logsAfterMs.value_or(0);
            std::optional<std::int64_t> missed;
            // The limit is taken out before the call and put back after the loop. If readProgress
            // throws, it stays empty, and an empty limit asks for all logs, as on the first read.
            for (hall::SeatProgress& progress :
                 service.readProgress(id, std::exchange(reads->logsAfterMs, std::nullopt))) {
                latest = std::max(latest, progress.sentAtMs);
                // A seat not met before gets 0 here, which means that none of its reports has been
                // worked out.
                std::int64_t& seen = reads->workedOut[progress.seat];
                if (seen != 0 && progress.sentAtMs <= seen)
                    continue; // as it was a second ago: nothing to replay or repaint
                if (progress.logLeftOut) {
                    // Stamped before the latest report read but committed after it: its log
                    // comes with the next read, which reaches back to it.
                    missed =
                        std::min(missed.value_or(progress.sentAtMs - 1), progress.sentAtMs - 1);
                    continue;
                }
                seen = progress.sentAtMs;
                SeatReport report = seatReportOf(std::move(progress));
                // The costly step, kept off the window's thread. The sample is a null pointer when
                // the board has none.
                SeatFigures figures = figuresOf(report, sample.get());
                // Must come before the log is cleared below: the check of the final results gets
                // the report with its keystrokes.
                if (streamed)
                    streamed->keep(id, report);
                report.keystrokeLog.clear(); // the window's rows keep no logs
                fresh.emplace_back(std::move(report), figures);
            }
            // Say the last limit was 5000 and a report stamped 4800 turns up without its log:
            // missed becomes 4799, the next read asks for logs after 4799, and that report comes
            // whole. Its seat's time was not noted above, so it still counts as new then.
            reads->logsAfterMs = missed ? std::min(*missed, latest) : latest;
            return fresh;
        },
        [this](std::vector<std::pair<SeatReport, SeatFigures>> fresh) {
            // A successful read clears the message of whichever call failed before; the label
            // follows at the next tick.
            m_problem.clear();
            m_model->takeReports(fresh);
        },
        [this](const QString& message) { showProblem(message); });
}

void RaceView::tick()
{
    // The roster first, asked again each second while the server cannot give it; then the
    // progress once a seat's period: each read brings every seat's log so far.
    ++m_ticks;
    // A second in which the worker is busy is passed over, not queued. The divisor needs
    // kProgressPeriodMs to be at least 1000; with 3000, ticks 3, 6 and 9 would ask.
    if (m_worker->pending() == 0 && !m_rosterRead)
        askRoster();
    else if (m_worker->pending() == 0 && m_ticks % (kProgressPeriodMs / 1000) == 0)
        askProgress();
    // Every fifth second the rounds are read again, so that an extension or an early end made
    // elsewhere reaches the countdown. A list without this round changes nothing.
    if (m_ticks % 5 == 0 && m_rosterRead)
        m_worker->ask([](RoundService& s) { return s.readRounds(); },
                      [this](const std::vector<hall::ContestRound>& rounds) {
                          for (const hall::ContestRound& round : rounds)
                              if (round.id == m_round.id)
                                  takeRound(round);
                      },
                      [this](const QString& message) { showProblem(message); });
    m_model->tick();
    m_countdown->setText(countdownText());
    m_summary->setText(summaryText());
}

// Expects the same round as the view's, which tick ensures by comparing ids. The whole record is
// replaced, the start and the early end included; the headings keep the title they were made with.
void RaceView::takeRound(const hall::ContestRound& round)
{
    m_round = round;
    m_model->setMinutes(round.minutes);
    m_countdown->setText(countdownText());
}

void RaceView::takeResult(const std::string& seat, const core::ReportedTest& result)
{
    m_model->takeResult(seat, result);
}

QString RaceView::countdownText() const
{
    const std::int64_t now = serverNow();
    // An early end replaces the planned one. Otherwise a 30 minute round ends 1800000 ms after its
    // start; the product is made in 64 bits, since an int would overflow beyond 35791 minutes.
    const std::int64_t end =
        m_round.endedAtMs.value_or(m_round.startsAtMs + std::int64_t{m_round.minutes} * 60000);
    // Tested first, so a round ended before its start says so instead of counting down to a start
    // that will not come.
    if (m_round.endedAtMs && now >= *m_round.endedAtMs)
        return QStringLiteral("已提前结束");
    if (now < m_round.startsAtMs)
        return QStringLiteral("距开始 %1").arg(clockText(m_round.startsAtMs - now));
    if (now >= end)
        return QStringLiteral("已结束");
    return QStringLiteral("剩余 %1").arg(clockText(end - now));
}

QString RaceView::summaryText() const
{
    // The counts are indexed by the value of SeatMark, so markCounts must have an entry for each
    // of the four marks used here.
    const std::vector<int> counts = m_model->markCounts();
    QString text = QStringLiteral("进行中 %1    已完成 %2    未开始 %3    失去联系 %4")
                       .arg(counts[static_cast<int>(SeatMark::Typing)])
                       .arg(counts[static_cast<int>(SeatMark::Finished)])
                       .arg(counts[static_cast<int>(SeatMark::NotStarted)])
                       .arg(counts[static_cast<int>(SeatMark::Silent)]);
    // Joined after the places in the text are filled, so a percent sign in the message stays as it
    // is.
    if (!m_problem.isEmpty())
        text += QStringLiteral("    (") + m_problem + QStringLiteral(")");
    return text;
}

void RaceView::toggleFullScreen()
{
    // The flag turns first because the scale depends on it. Sizes are multiplied, not remembered:
    // 10 points become 22 and then 10 again, which works as long as the two factors alternate.
    m_projecting = !m_projecting;
    // Large type for the back of the hall; the desk's sizes come back with the window.
    const double scale = m_projecting ? kProjectedScale : 1 / kProjectedScale;
    for (QWidget* w : {static_cast<QWidget*>(m_table), static_cast<QWidget*>(m_heading),
                       static_cast<QWidget*>(m_countdown), static_cast<QWidget*>(m_summary)}) {
        QFont font = w->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        w->setFont(font);
    }
    // The column headings and the row height are derived from the table's new font, so they come
    // after the loop.
    m_table->horizontalHeader()->setFont(m_table->font());
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_fullScreen->setText(m_projecting ? QStringLiteral("退出全屏 (F11)")
                                       : QStringLiteral("全屏 (F11)"));
    if (m_projecting)
        showFullScreen();
    else
        showNormal();
}

} // namespace quarvel::board
