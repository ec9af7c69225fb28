// The board's controls above its table, the notes of unreadable input below it.
#include "board_window.h"

#include "board/board_table.h"
#include "board/csv_export.h"
#include "board/export_file.h"
#include "board/progress_agreement.h"
#include "board/reported_line.h"
#include "board/same_tests.h"
#include "board/sources.h"
#include "board/xlsx_export.h"
#include "board_charts.h"
#include "board_model.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "frame/dialogs.h"
#include "hall/hall_listener.h"
#include "pdf_export.h"
#include "print_preview.h"
#include "race_view.h"
#include "round_worker.h"
#include "rounds_panel.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "table_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

namespace quarvel::board {
namespace {

bool isDate(const QString& text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return date.match(text).hasMatch();
}

void showInDialog(QWidget* parent, QWidget* content, const QString& title)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    content->setParent(dialog);
    layout->addWidget(content);
    dialog->show();
}

/** The seat of a hall's line: its source is "大厅 <seat>". */
std::string seatOf(const BoardRow& row)
{
    static const std::string prefix = "大厅 ";
    return row.source.rfind(prefix, 0) == 0 ? row.source.substr(prefix.size()) : std::string();
}

/** checkLine, and a round's line against the progress its seat streamed. */
void checkHallLine(BoardRow& line, const SampleLibrary& samples, const VerdictSettings& settings,
                   const StreamedProgress& streamed)
{
    std::optional<SeatReport> last;
    if (!line.roundId.empty())
        last = streamed.latest(line.roundId, seatOf(line));
    checkRoundLine(line, samples, settings, last ? &*last : nullptr);
}

} // namespace

/** A hall's update held while an export reads the lines, its rows made and checked already. */
struct BoardWindow::WaitingHallUpdate
{
    hall::HallUpdate update;
    std::vector<BoardRow> rows;
    std::vector<BoardRow> checked;
};

BoardWindow::BoardWindow(QWidget* parent) : QMainWindow(parent), m_model(new BoardModel(this))
{
    setWindowTitle(QStringLiteral("成绩榜"));
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* controls = new QHBoxLayout;
    m_view = new QComboBox(central);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->addItems({QStringLiteral("排名 (最新成绩)"), QStringLiteral("排名 (最好成绩)"),
                      QStringLiteral("全部成绩")});
    m_from = new QLineEdit(central);
    m_from->setPlaceholderText(QStringLiteral("起始日期 YYYY-MM-DD"));
    m_to = new QLineEdit(central);
    m_to->setPlaceholderText(QStringLiteral("截止日期 YYYY-MM-DD"));
    m_sample = new QComboBox(central);
    m_sample->addItem(QStringLiteral("全部范文"));
    for (int n = 0; n < 10; ++n)
        m_sample->addItem(QStringLiteral("范文 %1").arg(n));
    m_name = new QLineEdit(central);
    m_name->setPlaceholderText(QStringLiteral("姓名"));
    m_title = new QLineEdit(central);
    m_title->setPlaceholderText(QStringLiteral("比赛名称和日期 (导出和打印的标题)"));
    // A hall's rounds only: hidden on a board of files, which looks as it always did.
    m_round = new QComboBox(central);
    m_round->setObjectName(QStringLiteral("round"));
    m_round->addItem(QStringLiteral("全部轮次"));
    m_round->hide();
    m_group = new QComboBox(central);
    m_group->setObjectName(QStringLiteral("group"));
    m_group->addItem(QStringLiteral("全部组别"));
    m_group->hide();
    // The ranking an organiser can stand by: only what the logs prove, nothing flagged.
    m_verifiedOnly = new QCheckBox(QStringLiteral("只看已核对"), central);
    m_verifiedOnly->setObjectName(QStringLiteral("verifiedOnly"));
    m_verifiedOnly->setToolTip(QStringLiteral("只排已核对且没有标记的成绩"));
    for (QWidget* w : {static_cast<QWidget*>(m_view), static_cast<QWidget*>(m_from),
                       static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_sample),
                       static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_round),
                       static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_verifiedOnly)})
        controls->addWidget(w);
    layout->addLayout(controls);

    auto* actions = new QHBoxLayout;
    const auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, central);
        connect(b, &QPushButton::clicked, this, slot);
        actions->addWidget(b);
    };
    button(QStringLiteral("打开..."), &BoardWindow::openSources);
    button(QStringLiteral("重新读取"), &BoardWindow::reload);
    button(QStringLiteral("导出..."), &BoardWindow::exportView);
    button(QStringLiteral("打印..."), &BoardWindow::printView);
    button(QStringLiteral("本次图表"), &BoardWindow::showTestChart);
    button(QStringLiteral("个人走势"), &BoardWindow::showTypistChart);
    button(QStringLiteral("范文文件夹..."), &BoardWindow::chooseSamplesFolder);
    m_roundsButton = new QPushButton(QStringLiteral("比赛轮次..."), central);
    connect(m_roundsButton, &QPushButton::clicked, this, &BoardWindow::openRounds);
    m_roundsButton->hide();
    actions->addWidget(m_roundsButton);
    actions->addWidget(m_title, 1);
    m_readProgress = new QProgressBar(central);
    m_readProgress->setFormat(QStringLiteral("正在读取 %v/%m"));
    m_readProgress->hide();
    actions->addWidget(m_readProgress);
    m_cancelReading = new QPushButton(QStringLiteral("取消读取"), central);
    m_cancelReading->hide();
    connect(m_cancelReading, &QPushButton::clicked, this, &BoardWindow::cancelReading);
    actions->addWidget(m_cancelReading);
    layout->addLayout(actions);

    m_table = new QTableView(central);
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicatorShown(false); // the board's order at first
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    // Every line equally high, so that 100,000 of them scroll without measuring each.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Every column that explains a line is on screen at the default size: narrow number
    // columns, the finish without its seconds' fraction, the source as its PC's folder.
    int openingWidth = 0;
    {
        const QFontMetrics metrics = m_table->fontMetrics();
        const QString widest[] = {QStringLiteral("9999"),
                                  QStringLiteral("张三丰李四"),
                                  QStringLiteral("99999"),
                                  QStringLiteral("99999"),
                                  QStringLiteral("9999"),
                                  QStringLiteral("999.9"),
                                  QStringLiteral("100.0%"),
                                  QStringLiteral("99"),
                                  QStringLiteral("9"),
                                  QStringLiteral("2026-12-16 09:10:00"),
                                  QStringLiteral("pc-07/History.db")};
        for (int c = 0; c < static_cast<int>(std::size(widest)); ++c) {
            const QString title = m_model->headerData(c, Qt::Horizontal).toString();
            m_table->horizontalHeader()->resizeSection(
                c,
                std::max(metrics.horizontalAdvance(widest[c]), metrics.horizontalAdvance(title)) +
                    18);
        }
        // 备注, 核对 and 标记 say why a line is coloured: each is as wide as its usual text,
        // its tooltip holds the rest.
        m_table->horizontalHeader()->resizeSection(
            kRemarkColumn, metrics.horizontalAdvance(QStringLiteral("重名: 见于多个来源")) + 18);
        m_table->horizontalHeader()->resizeSection(
            kVerdictColumn,
            metrics.horizontalAdvance(QStringLiteral("与记录不符: 得分 9999, 重算")) + 18);
        openingWidth = metrics.horizontalAdvance(QStringLiteral("按键间隔过于均匀 (半数间隔")) + 18;
        for (int c = 0; c < kFlagsColumn; ++c)
            openingWidth += m_table->horizontalHeader()->sectionSize(c);
    }
    layout->addWidget(m_table, 1);

    m_notes = new QPlainTextEdit(central);
    m_notes->setReadOnly(true);
    m_notes->setMaximumHeight(90);
    m_notes->setPlaceholderText(QStringLiteral("把各台电脑的 Note.ini 和 History.db 拖到这里"));
    layout->addWidget(m_notes);
    setCentralWidget(central);

    connect(m_view, &QComboBox::currentIndexChanged, this, &BoardWindow::refresh);
    connect(m_sample, &QComboBox::currentIndexChanged, this, &BoardWindow::refresh);
    connect(m_round, &QComboBox::activated, this, [this](int index) {
        chooseRound(index > 0 ? m_round->itemData(index).toString().toStdString() : std::string());
    });
    connect(m_group, &QComboBox::currentIndexChanged, this, &BoardWindow::refresh);
    connect(m_verifiedOnly, &QCheckBox::toggled, this, &BoardWindow::refresh);
    // A keystroke in a filter never waits for a pass over 100,000 lines: the pass comes once
    // the typing pauses.
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(200);
    connect(m_typingPause, &QTimer::timeout, this, &BoardWindow::refresh);
    for (QLineEdit* edit : {m_from, m_to, m_name})
        connect(edit, &QLineEdit::textChanged, m_typingPause, qOverload<>(&QTimer::start));
    // Wide enough that every column shows, 标记 included, as far as the screen allows.
    const QSize room = screen() ? screen()->availableGeometry().size() : QSize(1280, 800);
    const int frame = 2 * (layout->contentsMargins().left() + m_table->frameWidth()) +
                      m_table->verticalScrollBar()->sizeHint().width() + 8;
    resize(std::min(openingWidth + frame, room.width()), std::min(720, room.height()));
}

void BoardWindow::addSources(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (std::find(m_sources.begin(), m_sources.end(), path) == m_sources.end())
            m_sources.push_back(path);
    reload();
}

BoardWindow::~BoardWindow()
{
    stopReading();
}

void BoardWindow::reload()
{
    // Read beside the window's thread: a 100 MB results file or a history of 100,000 tests
    // never holds up the window, and the organiser may cancel it.
    stopReading();
    m_readCancelled = false;
    m_stopReading = false;
    // One source (a room's folder, a big file) has no count to show: the bar is busy instead.
    m_readProgress->setRange(0, m_sources.size() > 1 ? static_cast<int>(m_sources.size()) : 0);
    m_readProgress->setValue(0);
    m_readProgress->show();
    m_cancelReading->show();
    // The hall's rows are checked again with the new samples beside the window too: a copy of
    // those that came so far; any that come meanwhile are checked when the reading is taken.
    m_reader = std::thread([this, sources = m_sources, folder = m_samplesFolder,
                            settings = VerdictSettings{m_speedLimit.load()}, hall = m_hallRows,
                            roundSamples = m_roundSamples, streamed = m_streamed] {
        BoardData read;
        std::vector<BoardRow> hallLines;
        auto samples = std::make_shared<SampleFolders>();
        try {
            if (!folder.empty())
                noteSamplesFolder(folder, samples->addFolder(folder), read);
            // A round's text is no file of the folder's: a history's lines of a round are
            // checked against the round's sample too.
            const SamplesInTurn known(*samples, *roundSamples);
            VerdictSettings named = settings;
            if (!folder.empty())
                named.organisersSamples = &known;
            const LineChecking checking{&known, named};
            for (std::size_t i = 0; i < sources.size(); ++i) {
                readSource(sources[i], read, &m_stopReading, checking);
                QMetaObject::invokeMethod(
                    this,
                    [this, done = static_cast<int>(i + 1)] { m_readProgress->setValue(done); },
                    Qt::QueuedConnection);
            }
            dropResultsLinesKeptInHistories(read);
            hallLines = hall;
            for (BoardRow& line : hallLines)
                checkHallLine(line, known, named, *streamed);
        } catch (const ReadingStopped&) {
            read = {};
            hallLines.clear();
        }
        m_readResult = std::move(read); // the window takes it only after joining this thread
        m_readSamples = std::move(samples);
        m_readHallLines = std::move(hallLines);
        QMetaObject::invokeMethod(this, &BoardWindow::takeReadResult, Qt::QueuedConnection);
    });
}

void BoardWindow::cancelReading()
{
    if (!m_reader.joinable())
        return;
    m_readCancelled = true;
    m_stopReading = true;
    waitForReading();
}

bool BoardWindow::isReading() const
{
    return m_reader.joinable();
}

void BoardWindow::waitForReading()
{
    takeReadResult();
}

void BoardWindow::stopReading()
{
    if (!m_reader.joinable())
        return;
    m_stopReading = true;
    m_reader.join();
}

void BoardWindow::takeReadResult()
{
    if (!m_reader.joinable() || m_working)
        return; // taken already by a wait, or to be taken once the work is done
    m_reader.join();
    m_readProgress->hide();
    m_cancelReading->hide();
    m_model->setLines({}); // it shows places in the rows about to be replaced
    m_data = m_readCancelled ? BoardData{} : std::move(m_readResult);
    m_readResult = {};
    std::vector<BoardRow> hallLines = std::exchange(m_readHallLines, {});
    if (m_readSamples && !m_readCancelled)
        m_samples.store(std::move(m_readSamples));
    m_readSamples.reset();
    if (m_readCancelled)
        m_data.notes.push_back("已取消读取: 点 \"重新读取\" 再读一次");
    // The hall's rows that the reading checked, then any that came meanwhile (or all of them,
    // when the reading was cancelled).
    const std::size_t checkedByTheReading = m_readCancelled ? 0 : hallLines.size();
    std::move(hallLines.begin(),
              hallLines.begin() + static_cast<std::ptrdiff_t>(checkedByTheReading),
              std::back_inserter(m_data.rows));
    for (BoardRow& line :
         checkedHallRows(m_hallRows.begin() + static_cast<std::ptrdiff_t>(checkedByTheReading),
                         m_hallRows.end()))
        m_data.rows.push_back(std::move(line));
    flagNamesInSeveralSources(m_data);
    flagCopiedLogs(m_data);
    refresh();
}

void BoardWindow::showHall(const std::string& conninfo)
{
    setWindowTitle(QStringLiteral("成绩榜 - 比赛大厅"));
    m_hallNotes = {"正在连接比赛服务器..."};
    m_hall = std::make_unique<hall::HallListener>(conninfo, [this](hall::HallUpdate update) {
        // From the listener's thread; dropped once the window is gone. Each row is checked here,
        // beside the window's thread: a hall's first read brings every row at once.
        std::vector<BoardRow> rows;
        rows.reserve(update.rows.size());
        for (hall::HallRow& row : update.rows)
            rows.push_back(boardRowOf(std::move(row.row)));
        update.rows.clear();
        std::vector<BoardRow> checked = checkedHallRows(rows.begin(), rows.end());
        QMetaObject::invokeMethod(
            this,
            [this, update = std::move(update), rows = std::move(rows),
             checked = std::move(checked)]() mutable {
                takeCheckedHallUpdate(update, std::move(rows), std::move(checked));
            },
            Qt::QueuedConnection);
    });
    refresh();
}

void BoardWindow::takeHallUpdate(const hall::HallUpdate& update)
{
    std::vector<BoardRow> rows;
    for (const hall::HallRow& row : update.rows)
        rows.push_back(boardRowOf(row.row));
    std::vector<BoardRow> checked = checkedHallRows(rows.begin(), rows.end());
    takeCheckedHallUpdate(update, std::move(rows), std::move(checked));
}

void BoardWindow::takeCheckedHallUpdate(const hall::HallUpdate& update, std::vector<BoardRow> rows,
                                        std::vector<BoardRow> checked)
{
    if (m_working) {
        // An export reads the rows as they are.
        m_hallUpdatesWaiting.push_back({update, std::move(rows), std::move(checked)});
        return;
    }
    std::move(rows.begin(), rows.end(), std::back_inserter(m_hallRows));
    m_hallNotes.clear();
    if (!update.problem.empty())
        m_hallNotes.push_back(update.problem);
    if (!update.silentSeats.empty()) {
        std::string seats;
        for (const std::string& seat : update.silentSeats)
            seats += (seats.empty() ? "" : ", ") + seat;
        m_hallNotes.push_back("尚未上传成绩的座位 (" + std::to_string(update.silentSeats.size()) +
                              "): " + seats);
    }
    // Each unreadable row is told once, by the read that met it, so its note stays.
    m_hallRowNotes.insert(m_hallRowNotes.end(), update.notes.begin(), update.notes.end());
    // A round's result finishes its seat in the round's race at once.
    std::set<std::string> unmatched;
    for (const BoardRow& line : checked) {
        if (line.roundId.empty())
            continue;
        for (const QPointer<RaceView>& race : m_races)
            if (race && race->roundId() == line.roundId)
                race->takeResult(seatOf(line), line);
        if (line.verdict.flags.progress == ProgressAgreement::NotChecked)
            unmatched.insert(line.roundId);
    }
    for (const std::string& roundId : unmatched)
        checkAgainstServerProgress(roundId);
    // The files are not read again for a new arrival: only what came is added.
    std::move(checked.begin(), checked.end(), std::back_inserter(m_data.rows));
    flagNamesInSeveralSources(m_data);
    flagCopiedLogs(m_data);
    refresh();
}

void BoardWindow::applyFiltersNow()
{
    refresh();
}

void BoardWindow::refresh()
{
    m_typingPause->stop();
    if (m_working) {
        m_refreshWaiting = true; // an export reads the lines shown: they stay until it is done
        return;
    }
    RowFilter filter;
    QStringList notes;
    for (QLineEdit* edit : {m_from, m_to}) {
        const QString text = edit->text().trimmed();
        if (!text.isEmpty() && !isDate(text))
            notes << QStringLiteral("日期\"%1\"无效: 请写成 YYYY-MM-DD, 如 2026-12-16").arg(text);
    }
    if (isDate(m_from->text().trimmed()))
        filter.fromDate = m_from->text().trimmed().toStdString();
    if (isDate(m_to->text().trimmed()))
        filter.toDate = m_to->text().trimmed().toStdString();
    if (m_sample->currentIndex() > 0)
        filter.sampleDigit = m_sample->currentIndex() - 1;
    filter.nameContains = m_name->text().trimmed().toStdString();
    filter.verifiedOnly = m_verifiedOnly->isChecked();
    if (const hall::ContestRound* round = chosenRound()) {
        filter.roundId = round->id;
        applyRosterGroups();
        if (m_group->currentIndex() > 0)
            filter.group = m_group->currentText().toStdString();
    }

    // The model orders places in the rows read: 100,000 lines are never copied to be shown.
    std::vector<std::size_t> kept = filteredRows(m_data.rows, filter);
    switch (m_view->currentIndex()) {
    case 0:
        m_model->setLines(m_data.rows, rankingOrder(m_data.rows, kept, RankBy::Latest));
        break;
    case 1:
        m_model->setLines(m_data.rows, rankingOrder(m_data.rows, kept, RankBy::Best));
        break;
    default:
        m_model->setLines(m_data.rows, historyOrder(m_data.rows, std::move(kept)));
        break;
    }
    if (!filter.fromDate.empty() || !filter.toDate.empty()) {
        const auto undated =
            std::count_if(m_data.rows.begin(), m_data.rows.end(),
                          [](const BoardRow& row) { return row.finishedUtc.empty(); });
        if (undated > 0)
            notes << QStringLiteral("按日期筛选时, 成绩文件 (Note.ini) 中没有日期的 %1 行未显示")
                         .arg(undated);
    }
    for (const std::string& note : m_hallNotes)
        notes << QString::fromStdString(note);
    if (!m_roundsProblem.empty())
        notes << QString::fromStdString(m_roundsProblem);
    for (const std::string& note : m_hallRowNotes)
        notes << QString::fromStdString(note);
    for (const std::string& error : m_data.errors)
        notes << QString::fromStdString(error);
    for (const std::string& note : m_data.notes)
        notes << QString::fromStdString(note);
    for (const UnreadableLine& line : m_data.unreadable)
        notes << QStringLiteral("%1 第 %2 行不是成绩记录: %3")
                     .arg(QString::fromStdString(line.source))
                     .arg(line.lineNumber)
                     .arg(QString::fromStdString(line.text));
    m_notes->setPlainText(notes.join(QLatin1Char('\n')));
}

QString BoardWindow::notes() const
{
    return m_notes->toPlainText();
}

bool BoardWindow::exportTo(const QString& path, bool gbk)
{
    const std::string target = path.toStdString();
    const BoardLines lines = m_model->lines();
    const std::vector<int>& places = m_model->places();
    const QString title = pageTitle();
    const std::string roundTitle = roundExportTitle(); // none: the files as they always were
    try {
        std::function<void(WorkProgress&)> work;
        if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            work = [&](WorkProgress& progress) {
                writeExportFile(target, csvOf(lines, places,
                                              gbk ? CsvEncoding::Gbk : CsvEncoding::Utf8WithMark,
                                              &progress, roundTitle));
            };
        else if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            work = [&](WorkProgress& progress) {
                writeXlsx(target, lines, places, &progress, roundTitle);
            };
        else if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            work = [&](WorkProgress& progress) {
                writePdf(target, title, lines, places, &progress);
            };
        else
            failExport(target, "只能导出 .csv, .xlsx 或 .pdf 文件");
        // A cancelled export leaves the target as it was: the scratch file is removed.
        return runBesideTheWindow(QStringLiteral("正在导出 %1").arg(path), lines.size(), work);
    } catch (const core::Exception& error) {
        frame::ShowMessage(QString::fromStdString(core::utf8FromAnsi(error.message())));
        return false;
    }
}

bool BoardWindow::runBesideTheWindow(const QString& label, std::size_t total,
                                     const std::function<void(WorkProgress&)>& work)
{
    // The window keeps painting and answers its cancel while the work runs; the lines the
    // work reads stay as they are until it is done (a hall's arrivals and a reading wait).
    WorkProgress progress;
    progress.total = total;
    std::exception_ptr failure;
    bool stopped = false;
    QEventLoop loop;
    m_working = true;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (const WorkStopped&) {
            stopped = true;
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QProgressDialog dialog(label, QStringLiteral("取消"), 0,
                           static_cast<int>(std::min<std::size_t>(total, INT_MAX)), this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    connect(&dialog, &QProgressDialog::canceled, this, [&] { progress.stop = true; });
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, [&] {
        dialog.setValue(static_cast<int>(std::min<std::size_t>(progress.done, INT_MAX)));
    });
    ticks.start(100);
    loop.exec();
    worker.join();
    ticks.stop();
    m_working = false;
    if (std::exchange(m_refreshWaiting, false))
        refresh();
    for (WaitingHallUpdate& waiting : std::exchange(m_hallUpdatesWaiting, {}))
        takeCheckedHallUpdate(waiting.update, std::move(waiting.rows), std::move(waiting.checked));
    if (m_reader.joinable())
        QMetaObject::invokeMethod(this, &BoardWindow::takeReadResult, Qt::QueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return !stopped;
}

std::vector<BoardRow> BoardWindow::checkedHallRows(std::vector<BoardRow>::const_iterator from,
                                                   std::vector<BoardRow>::const_iterator to) const
{
    const std::shared_ptr<const SampleFolders> samples = m_samples.load();
    const SamplesInTurn known(*samples, *m_roundSamples);
    VerdictSettings settings{m_speedLimit.load()};
    if (!m_samplesFolder.empty())
        settings.organisersSamples = &known;
    std::vector<BoardRow> lines(from, to);
    for (BoardRow& line : lines)
        checkHallLine(line, known, settings, *m_streamed);
    return lines;
}

void BoardWindow::setSamplesFolder(const std::string& folder)
{
    m_samplesFolder = folder;
    reload();
}

void BoardWindow::setSpeedLimit(double charactersAMinute)
{
    m_speedLimit = charactersAMinute;
    reload();
}

void BoardWindow::chooseSamplesFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("范文文件夹: 用来核对成绩的范文"),
                                          QString::fromStdString(m_samplesFolder));
    if (!folder.isEmpty())
        setSamplesFolder(folder.toStdString());
}

void BoardWindow::openSources()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("打开成绩文件或成绩历史"), {},
                                      QStringLiteral("成绩 (*.ini *.db);;所有文件 (*)"));
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(file.toStdString());
    if (!paths.empty())
        addSources(paths);
}

QString BoardWindow::exportPathFor(const QString& typed, const QString& chosenType)
{
    // A name typed without its extension takes the chosen type's, as the dialog promises.
    if (!QFileInfo(typed).suffix().isEmpty())
        return typed;
    return typed + (chosenType.startsWith(QLatin1String("Excel")) ? QStringLiteral(".xlsx")
                    : chosenType.startsWith(QLatin1String("PDF")) ? QStringLiteral(".pdf")
                                                                  : QStringLiteral(".csv"));
}

void BoardWindow::exportView()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出"), {},
        QStringLiteral("CSV UTF-8 (*.csv);;CSV GBK (*.csv);;Excel (*.xlsx);;PDF (*.pdf)"), &filter);
    if (path.isEmpty())
        return;
    exportTo(exportPathFor(path, filter), filter.startsWith(QLatin1String("CSV GBK")));
}

void BoardWindow::printView()
{
    printPreview(this, [this](QPrinter& printer) { printTo(printer); })->exec();
}

bool BoardWindow::printTo(QPrinter& printer)
{
    const BoardLines lines = m_model->lines();
    const std::vector<int>& places = m_model->places();
    const QString title = pageTitle();
    bool painted = false;
    const bool done =
        runBesideTheWindow(QStringLiteral("正在打印"), lines.size(), [&](WorkProgress& progress) {
            try {
                painted = paintTablePages(printer, title, lines, places, &progress);
            } catch (const WorkStopped&) {
                printer.abort(); // nothing of it goes to the printer
                throw;
            }
        });
    if (!done || painted)
        return done;
    frame::ShowMessage(QStringLiteral("无法打印"));
    return false;
}

const BoardRow* BoardWindow::selectedLine() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return &m_model->line(rows.first().row());
}

void BoardWindow::showTestChart()
{
    const BoardRow* line = selectedLine();
    if (!line) {
        frame::ShowMessage(QStringLiteral("请先选择一行"));
        return;
    }
    BoardRow test = *line;
    const bool fromHall = test.source.rfind("大厅 ", 0) == 0; // its curve came with it
    if (test.typedEvery10s.empty() && !test.id.empty() && !fromHall) {
        try {
            test.typedEvery10s = store::curveOf(test.source, test.id);
        } catch (const core::Exception& error) {
            frame::ShowMessage(QString::fromStdString(core::utf8FromAnsi(error.message())));
            return;
        }
    }
    QWidget* chart = testChart(test);
    if (!chart) {
        frame::ShowMessage(QStringLiteral("这一行来自成绩文件, 没有测试过程的记录"));
        return;
    }
    showInDialog(this, chart, QStringLiteral("本次图表"));
}

void BoardWindow::showTypistChart()
{
    const BoardRow* line = selectedLine();
    if (!line) {
        frame::ShowMessage(QStringLiteral("请先选择一行"));
        return;
    }
    // The typist of this PC: a name on two PCs is two lines of the table, and two charts.
    const std::string pc = pcOf(*line);
    std::vector<BoardRow> tests;
    for (const BoardRow& row : m_data.rows)
        if (row.name == line->name && pcOf(row) == pc)
            tests.push_back(row);
    showInDialog(this, typistChart(tests), QStringLiteral("个人走势"));
}

void BoardWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void BoardWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    if (!paths.empty()) {
        addSources(paths);
        event->acceptProposedAction();
    }
}

void BoardWindow::setRoundServices(RoundServices services)
{
    m_roundServices = std::move(services);
    m_roundWorker = std::make_unique<RoundWorker>(m_roundServices());
    m_round->show();
    m_roundsButton->show();
    m_roundWorker->ask([](RoundService& s) { return s.clockOffsetMs(); },
                       [this](std::int64_t offset) {
                           m_clockOffsetMs = offset;
                           if (m_roundsPanel)
                               m_roundsPanel->setClockOffset(offset);
                       },
                       [](const QString&) {}); // the rounds' read says why
    m_roundWorker->ask([](RoundService& s) { return s.readRounds(); },
                       [this](const std::vector<hall::ContestRound>& rounds) {
                           m_roundsProblem.clear();
                           takeRounds(rounds);
                       },
                       [this](const QString& message) {
                           m_roundsProblem = "无法读取比赛轮次: " + message.toStdString();
                           refresh();
                       });
}

RoundsPanel* BoardWindow::openRounds()
{
    if (!m_roundWorker) {
        frame::ShowMessage(QStringLiteral("没有连接比赛服务器: 请用 --hall 启动成绩榜"));
        return nullptr;
    }
    if (!m_roundsPanel) {
        // Kept when closed, so that an answer still on its way finds it: it goes with the board.
        m_roundsPanel = new RoundsPanel(*m_roundWorker, this);
        m_roundsPanel->setClockOffset(m_clockOffsetMs);
        connect(m_roundsPanel, &RoundsPanel::roundsRead, this, &BoardWindow::takeRounds);
        connect(m_roundsPanel, &RoundsPanel::roundCreated, this,
                [this](const std::string&, const std::string& bytes) { addRoundSample(bytes); });
        connect(m_roundsPanel, &RoundsPanel::raceAsked, this, &BoardWindow::openRace);
        connect(m_roundsPanel, &RoundsPanel::rankingAsked, this,
                [this](const hall::ContestRound& round) {
                    chooseRound(round.id);
                    raise();
                    activateWindow();
                });
    }
    m_roundsPanel->show();
    m_roundsPanel->raise();
    return m_roundsPanel;
}

RaceView* BoardWindow::openRace(const hall::ContestRound& round)
{
    if (!m_roundServices)
        return nullptr;
    std::shared_ptr<const core::AnsiString> sample;
    const core::AnsiString* known = m_roundSamples->sampleOf(round.sampleSha256);
    if (!known)
        known = m_samples.load()->sampleOf(round.sampleSha256);
    if (known) // a copy: the samples folder's texts go with its next reading
        sample = std::make_shared<const core::AnsiString>(*known);
    auto* race = new RaceView(round, m_roundServices(), std::move(sample), m_streamed, this);
    std::erase_if(m_races, [](const QPointer<RaceView>& r) { return r.isNull(); });
    m_races.emplace_back(race);
    // The seats that finished before the race was opened.
    for (const BoardRow& row : m_data.rows)
        if (row.roundId == round.id)
            race->takeResult(seatOf(row), row);
    race->show();
    return race;
}

void BoardWindow::checkAgainstServerProgress(const std::string& roundId)
{
    // No race view streamed this round's progress here: the server keeps each seat's latest,
    // which the results that came without a check are compared with once it is read.
    if (!m_roundWorker)
        return;
    // One read of a round at a time: results coming meanwhile wait for one more, not one each.
    const auto [pending, isNew] = m_progressReads.try_emplace(roundId, false);
    if (!isNew) {
        pending->second = true;
        return;
    }
    m_roundWorker->ask(
        [roundId, streamed = m_streamed](RoundService& s) {
            for (hall::SeatProgress& progress : s.readProgress(roundId, std::nullopt))
                streamed->keep(roundId, seatReportOf(std::move(progress)));
            return true;
        },
        [this, roundId](bool) {
            const bool again = m_progressReads[roundId];
            m_progressReads.erase(roundId);
            takeServerProgress(roundId);
            if (again)
                checkAgainstServerProgress(roundId);
        },
        [this, roundId](const QString&) { m_progressReads.erase(roundId); });
}

void BoardWindow::takeServerProgress(const std::string& roundId)
{
    if (m_working) { // an export reads the lines: their flags wait until it is done
        QTimer::singleShot(500, this, [this, roundId] { takeServerProgress(roundId); });
        return;
    }
    const std::shared_ptr<const SampleFolders> samples = m_samples.load();
    const SamplesInTurn known(*samples, *m_roundSamples);
    std::map<std::string, const BoardRow*> logs; // the rows as they came, by their test's id
    for (const BoardRow& raw : m_hallRows)
        if (raw.roundId == roundId && !raw.id.empty())
            logs.emplace(raw.id, &raw);
    bool changed = false;
    for (BoardRow& line : m_data.rows) {
        if (line.roundId != roundId || line.verdict.flags.progress != ProgressAgreement::NotChecked)
            continue;
        const auto raw = logs.find(line.id);
        const std::optional<SeatReport> last = m_streamed->latest(roundId, seatOf(line));
        if (raw == logs.end() || !last)
            continue;
        const BoardRow& came = *raw->second;
        line.verdict.flags.progress =
            agreementOf(came.keystrokeLog, *last,
                        came.sampleSha256.empty() ? nullptr : known.sampleOf(came.sampleSha256));
        changed = true;
    }
    if (changed)
        refresh();
}

const hall::ContestRound* BoardWindow::chosenRound() const
{
    if (m_round->currentIndex() <= 0)
        return nullptr;
    const std::string id = m_round->currentData().toString().toStdString();
    for (const hall::ContestRound& round : m_rounds)
        if (round.id == id)
            return &round;
    return nullptr;
}

void BoardWindow::takeRounds(const std::vector<hall::ContestRound>& rounds)
{
    const hall::ContestRound* chosen = chosenRound();
    const std::string chosenId = chosen ? chosen->id : std::string();
    m_rounds = rounds;
    {
        const QSignalBlocker quiet(m_round);
        m_round->clear();
        m_round->addItem(QStringLiteral("全部轮次"));
        for (const hall::ContestRound& round : m_rounds)
            m_round->addItem(QString::fromStdString(round.title), QString::fromStdString(round.id));
        m_round->setCurrentIndex(std::max(0, m_round->findData(QString::fromStdString(chosenId))));
    }
    for (const QPointer<RaceView>& race : m_races)
        if (race)
            for (const hall::ContestRound& round : m_rounds)
                if (round.id == race->roundId())
                    race->takeRound(round);
    if (chosenRound() == nullptr && !chosenId.empty())
        chooseRound({}); // the round is gone from the server
    askRoundSamples();
}

void BoardWindow::askRoundSamples()
{
    // A board started after a round was made has its text from the server alone: each round's
    // sample is read once, and the lines typed on it are checked again with it.
    for (const hall::ContestRound& round : m_rounds) {
        if (m_roundSamples->sampleOf(round.sampleSha256) ||
            !m_roundSamplesAsked.insert(round.id).second)
            continue;
        m_roundWorker->ask(
            [id = round.id](RoundService& s) { return s.readRoundSample(id); },
            [this, sha256 = round.sampleSha256](const std::optional<std::string>& bytes) {
                if (!bytes)
                    return;
                addRoundSample(*bytes);
                // A checked line keeps its digest's start only, where its sample was not found.
                const auto waited = [&](const BoardRow& line) {
                    return line.verdict.reason == UncheckedReason::UnknownSample &&
                           sha256.starts_with(line.verdict.detail);
                };
                if (std::any_of(m_data.rows.begin(), m_data.rows.end(), waited))
                    reload();
            },
            // Asked again with the next reading of the rounds.
            [this, id = round.id](const QString&) { m_roundSamplesAsked.erase(id); });
    }
}

void BoardWindow::chooseRound(const std::string& roundId)
{
    const int at = roundId.empty() ? 0 : m_round->findData(QString::fromStdString(roundId));
    {
        const QSignalBlocker quiet(m_round);
        m_round->setCurrentIndex(std::max(0, at));
    }
    chooseGroup();
    const hall::ContestRound* round = chosenRound();
    if (round && round->hasRoster && !m_rosters.contains(round->id) && m_roundWorker)
        m_roundWorker->ask([id = round->id](RoundService& s) { return s.readRoster(id); },
                           [this, id = round->id](const std::vector<hall::RosterEntry>& entries) {
                               std::vector<RosterLine> roster;
                               for (const hall::RosterEntry& e : entries)
                                   roster.push_back({e.seat, e.name, e.group});
                               takeRoster(id, roster);
                           },
                           [](const QString& message) {
                               frame::ShowMessage(QStringLiteral("无法读取这一轮的名单: ") +
                                                  message);
                           });
    refresh();
}

void BoardWindow::chooseGroup()
{
    // The groups of the chosen round's roster; none to choose without one.
    const QString was = m_group->currentIndex() > 0 ? m_group->currentText() : QString();
    const hall::ContestRound* round = chosenRound();
    std::set<std::string> groups;
    if (round)
        if (const auto roster = m_rosters.find(round->id); roster != m_rosters.end())
            for (const auto& [seat, line] : roster->second)
                if (!line.group.empty())
                    groups.insert(line.group);
    const QSignalBlocker quiet(m_group);
    m_group->clear();
    m_group->addItem(QStringLiteral("全部组别"));
    for (const std::string& group : groups)
        m_group->addItem(QString::fromStdString(group));
    m_group->setCurrentIndex(std::max(0, m_group->findText(was)));
    m_group->setVisible(!groups.empty());
}

void BoardWindow::takeRoster(const std::string& roundId, const std::vector<RosterLine>& roster)
{
    std::map<std::string, RosterLine>& bySeat = m_rosters[roundId];
    bySeat.clear();
    for (const RosterLine& line : roster)
        bySeat.emplace(line.seat, line);
    chooseGroup();
    refresh();
}

void BoardWindow::applyRosterGroups()
{
    for (BoardRow& row : m_data.rows) {
        if (row.roundId.empty())
            continue;
        const auto roster = m_rosters.find(row.roundId);
        if (roster == m_rosters.end())
            continue;
        const auto line = roster->second.find(seatOf(row));
        row.group = line == roster->second.end() ? std::string() : line->second.group;
        if (line != roster->second.end() && row.name.empty())
            row.name = line->second.name;
    }
}

void BoardWindow::addRoundSample(const std::string& fileBytes)
{
    try {
        m_roundSamples->addRoundSample(fileBytes);
    } catch (const std::exception&) {
        // A sample that reads as no text checks nothing: the server took it, the board cannot.
    }
}

std::string BoardWindow::roundExportTitle() const
{
    const hall::ContestRound* round = chosenRound();
    if (!round)
        return {};
    if (!m_group->isHidden() && m_group->currentIndex() > 0)
        return round->title + " - " + m_group->currentText().toStdString();
    return round->title;
}

QString BoardWindow::pageTitle() const
{
    const QString round = QString::fromStdString(roundExportTitle());
    if (round.isEmpty())
        return m_title->text();
    return m_title->text().isEmpty() ? round : m_title->text() + QStringLiteral(" - ") + round;
}

} // namespace quarvel::board
