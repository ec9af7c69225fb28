// A change (create, end, extend) is followed by a fresh list: what is shown is the server's.
#include "rounds_panel.h"

#include "frame/dialogs.h"
#include "new_round_dialog.h"
#include "round_worker.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quarvel::board {

// The time given must be the server's, as the round's own times are; the panel adds its offset to
// the local clock before calling.
QString roundStateText(const hall::ContestRound& round, std::int64_t nowMs)
{
    // The command line's list says the same of every round.
    return QString::fromUtf8(hall::roundStateName(round, nowMs));
}

// The worker is borrowed, not owned, and must outlive the panel. The table's rows and m_rounds are
// kept in the same order, which is how a selected row leads back to its round.
RoundsPanel::RoundsPanel(RoundWorker& worker, QWidget* parent)
    : QDialog(parent), localClock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_worker(worker), m_list(new QStandardItemModel(0, 5, this))
{
    setWindowTitle(QStringLiteral("比赛轮次"));
    // The order of these columns is relied on twice: takeRounds appends its items in it, and
    // showStatesNow finds the state in column 3.
    m_list->setHorizontalHeaderLabels({QStringLiteral("标题"), QStringLiteral("开始时间"),
                                       QStringLiteral("时长 (分钟)"), QStringLiteral("状态"),
                                       QStringLiteral("名单")});
    auto* layout = new QVBoxLayout(this);
    m_table = new QTableView(this);
    m_table->setModel(m_list);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Nothing carries an edited cell back to the server, so the cells cannot be edited.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    // Takes a member function or a lambda alike as the slot. The captures by reference are fine
    // because it is called only within this constructor.
    const auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("新建..."), &RoundsPanel::newRound);
    button(QStringLiteral("刷新"), &RoundsPanel::refreshRounds);
    button(QStringLiteral("提前结束"), &RoundsPanel::endChosen);
    button(QStringLiteral("延长..."), &RoundsPanel::askExtension);
    // The panel only announces what was asked for, here and for the ranking; opening a window is
    // left to whoever is connected.
    button(QStringLiteral("实时赛况"), [this] {
        if (const hall::ContestRound* round = chosen())
            emit raceAsked(*round);
        else
            frame::ShowMessage(QStringLiteral("请先选择一轮"));
    });
    button(QStringLiteral("本轮成绩"), [this] {
        if (const hall::ContestRound* round = chosen())
            emit rankingAsked(*round);
        else
            frame::ShowMessage(QStringLiteral("请先选择一轮"));
    });
    layout->addLayout(buttons);
    resize(760, 360);
    // The panel follows the rounds by itself while it is open: their states by the clock each
    // second, the server's list now and then.
    m_states = new QTimer(this);
    m_states->setObjectName(QStringLiteral("roundStates"));
    connect(m_states, &QTimer::timeout, this, &RoundsPanel::showStatesNow);
    // Needs no call to the server: the states are worked out from the rounds already read.
    m_states->start(kStatePeriodMs);
    m_relisten = new QTimer(this);
    m_relisten->setObjectName(QStringLiteral("roundList"));
    // A hidden panel leaves the server alone; its timer runs on, so the list is read again within
    // a period of being shown.
    connect(m_relisten, &QTimer::timeout, this, [this] {
        if (isVisible())
            refreshRounds();
    });
    m_relisten->start(kListPeriodMs);
    refreshRounds();
}

void RoundsPanel::showStatesNow()
{
    const std::int64_t now = localClock() + m_offsetMs;
    // Bounded by both the rounds and the rows. A text is set only when it differs, since each
    // change makes the view repaint.
    for (std::size_t i = 0; i < m_rounds.size() && static_cast<int>(i) < m_list->rowCount(); ++i)
        if (QStandardItem* state = m_list->item(static_cast<int>(i), 3);
            state && state->text() != roundStateText(m_rounds[i], now))
            state->setText(roundStateText(m_rounds[i], now));
}

void RoundsPanel::failed(const QString& what, const QString& message)
{
    frame::ShowMessage(what + QStringLiteral(": ") + message);
}

// Returns at once; the old list stays on screen until takeRounds gets the answer, and stays as it
// is if the read fails.
void RoundsPanel::refreshRounds()
{
    m_worker.ask([](RoundService& s) { return s.readRounds(); },
                 [this](std::vector<hall::ContestRound> rounds) { takeRounds(std::move(rounds)); },
                 [this](const QString& m) { failed(QStringLiteral("无法读取比赛轮次"), m); });
}

void RoundsPanel::takeRounds(std::vector<hall::ContestRound> rounds)
{
    const hall::ContestRound* was = chosen();
    // The id is copied because chosen points into m_rounds, which the next line replaces.
    const std::string chosenId = was ? was->id : std::string();
    m_rounds = std::move(rounds);
    m_list->setRowCount(0);
    const std::int64_t now = localClock() + m_offsetMs;
    int again = -1;
    for (const hall::ContestRound& round : m_rounds) {
        // The row is not appended yet, so the present count is the index it is about to get.
        if (round.id == chosenId)
            again = m_list->rowCount();
        // The start is in the server's time and is shown in this PC's: with a server 5 seconds
        // ahead, a start at its 10:00:00 appears as 09:59:55, the moment this PC's own clock will
        // show.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(round.startsAtMs - m_offsetMs);
        m_list->appendRow(
            {new QStandardItem(QString::fromStdString(round.title)),
             new QStandardItem(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
             new QStandardItem(QString::number(round.minutes)),
             new QStandardItem(roundStateText(round, now)),
             new QStandardItem(round.hasRoster ? QStringLiteral("有") : QStringLiteral("无"))});
    }
    // Emptying the table dropped the selection. It is found again by id, since rounds may have
    // come or gone above it; a round no longer listed leaves nothing selected.
    if (again >= 0)
        choose(again);
    // Sent last, when the table and the selection already match the new list.
    emit roundsRead(m_rounds);
}

// Null when no row is selected. The pointer leads into m_rounds and goes stale with the next
// takeRounds. The view's row serves as the index directly, as no sorting proxy lies between.
const hall::ContestRound* RoundsPanel::chosen() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(m_rounds.size()))
        return nullptr;
    return &m_rounds[static_cast<std::size_t>(rows.first().row())];
}

void RoundsPanel::choose(int row)
{
    m_table->selectRow(row);
}

void RoundsPanel::newRound()
{
    NewRoundDialog dialog(m_offsetMs, this);
    // Points to the dialog while exec runs its own event loop, and is cleared right after because
    // the dialog lives on this function's stack.
    m_dialog = &dialog;
    const int answer = dialog.exec();
    m_dialog = nullptr;
    if (answer == QDialog::Accepted)
        create(dialog.accepted());
}

void RoundsPanel::create(const NewRound& round)
{
    // The round is copied into the call, which runs later on the worker's thread. The sample's
    // bytes are copied once more for the answer, so roundCreated can hand them on with the new id.
    m_worker.ask([round](RoundService& s) { return s.createRound(round.plan, round.rosterCsv); },
                 [this, bytes = round.plan.sampleBytes](const std::string& id) {
                     emit roundCreated(id, bytes);
                     refreshRounds();
                 },
                 [this](const QString& m) { failed(QStringLiteral("无法创建比赛轮次"), m); });
}

void RoundsPanel::endChosen()
{
    const hall::ContestRound* round = chosen();
    if (!round) {
        frame::ShowMessage(QStringLiteral("请先选择一轮"));
        return;
    }
    // 0 is the first button, the one that ends the round; any other answer leaves it running.
    if (frame::AskChoice(QStringLiteral("现在结束\"%1\"? 每台电脑上的测试都会停止。")
                             .arg(QString::fromStdString(round->title)),
                         {QStringLiteral("结束"), QStringLiteral("取消")}) != 0)
        return;
    // The list is read again only after success; a failure shows its message and leaves the list
    // alone.
    m_worker.ask([id = round->id](RoundService& s) { s.endRound(id); }, [this] { refreshRounds(); },
                 [this](const QString& m) { failed(QStringLiteral("无法结束这一轮"), m); });
}

void RoundsPanel::askExtension()
{
    // Checked before asking, so that no number is typed for nothing; extendChosen checks again
    // when it is called.
    if (!chosen()) {
        frame::ShowMessage(QStringLiteral("请先选择一轮"));
        return;
    }
    bool ok = false;
    // Offers 5 minutes and accepts 1 to 600. A cancelled dialog also returns a number, so ok
    // decides.
    const int minutes = QInputDialog::getInt(this, QStringLiteral("延长"),
                                             QStringLiteral("延长多少分钟:"), 5, 1, 600, 1, &ok);
    if (ok)
        extendChosen(minutes);
}

// The minutes are added to the round's length; they are not its new total. The choice is confirmed
// first because it reaches every PC in the round.
void RoundsPanel::extendChosen(int minutes)
{
    const hall::ContestRound* round = chosen();
    if (!round) {
        frame::ShowMessage(QStringLiteral("请先选择一轮"));
        return;
    }
    if (frame::AskChoice(QStringLiteral("把\"%1\"延长 %2 分钟? 每台电脑上的测试都会延长。")
                             .arg(QString::fromStdString(round->title))
                             .arg(minutes),
                         {QStringLiteral("延长"), QStringLiteral("取消")}) != 0)
        return;
    m_worker.ask([id = round->id, minutes](RoundService& s) { s.extendRound(id, minutes); },
                 [this] { refreshRounds(); },
                 [this](const QString& m) { failed(QStringLiteral("无法延长这一轮"), m); });
}

} // namespace quarvel::board
