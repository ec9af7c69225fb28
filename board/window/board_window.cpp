// The board's controls above its table, the notes of unreadable input below it.
#include "board_window.h"

#include "board/board_reading.h"
#include "board/board_table.h"
#include "board/csv_export.h"
#include "board/export_file.h"
#include "board/same_tests.h"
#include "board/xlsx_export.h"
#include "board_charts.h"
#include "board_model.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "frame/dialogs.h"
#include "pdf_export.h"
#include "print_preview.h"
#include "race_view.h"
#include "round_worker.h"
#include "rounds_panel.h"
#include "store/history_reader.h"
#include "table_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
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

// Builds the results board's window and turns what is picked in it into calls on m_board, whose
// model the table shows. The filters lead to refresh(), which packs their state into one
// BoardChoice; the board's signals come back to the progress bar, the notes, the round choice and
// the open races. Exports and prints gather lines, places and title first, then hand a closure to
// m_board.startWork(); its end is awaited by waitForWork() directly, or after the watcher in
// showWork() has heard it. The round controls stay hidden until setRoundServices() is called.
void showInDialog(QWidget* parent, QWidget* content, const QString& title)
{
    auto* dialog = new QDialog(parent);
    // The callers keep no pointer to the dialog: closing it deletes it, and the chart goes with it
    // as its child.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    content->setParent(dialog);
    layout->addWidget(content);
    // Shown without a loop of its own, so several charts can stay open beside the board.
    dialog->show();
}

} // namespace

// The choices are filled before their signals are connected: the first addItem() would otherwise
// call refresh(), which needs m_typingPause and the other filters to exist already.
BoardWindow::BoardWindow(QWidget* parent) : QMainWindow(parent)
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
    // Item 0 means every sample, so digit n sits at index n + 1; refresh() takes the 1 off again.
    for (int n = 0; n < 10; ++n)
        m_sample->addItem(QStringLiteral("范文 %1").arg(n));
    m_name = new QLineEdit(central);
    m_name->setPlaceholderText(QStringLiteral("姓名"));
    m_title = new QLineEdit(central);
    m_title->setPlaceholderText(QStringLiteral("比赛名称和日期 (导出和打印的标题)"));
    // A hall's rounds only: hidden on a board of files, which looks as it always did.
    m_round = new QComboBox(central);
    m_round->setObjectName(QStringLiteral("round"));
    // Item 0 carries no id and stands for no round: chosenRound() answers null for it.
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
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_view), static_cast<QWidget*>(m_from),
                       static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_sample),
                       static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_round),
                       static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_verifiedOnly)})
        controls->addWidget(w);
    layout->addLayout(controls);

    auto* actions = new QHBoxLayout;
    // The slots take no argument, so the checked flag of clicked() is dropped.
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
    // Made by hand rather than by the helper above, because setRoundServices() needs the pointer
    // to show it later.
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
    // The table does not own the model: it belongs to m_board.
    m_table->setModel(&m_board.model());
    m_table->setSortingEnabled(true);
    // Has to follow setSortingEnabled(), which turns the indicator on.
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
        // A column is as wide as the wider of its sample text and its own title, plus 18 pixels of
        // room: under a title wider than "99" the title decides.
        for (int c = 0; c < static_cast<int>(std::size(widest)); ++c) {
            const QString title = m_board.model().headerData(c, Qt::Horizontal).toString();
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
        // The flags' column is not resized here: its wished width only counts towards the window's
        // opening width, to which the real sizes of the columns before it are added.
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
    // activated comes from the user's choice alone, so the setCurrentIndex() inside chooseRound()
    // does not lead back here. Index 0 passes an empty id, which means every round.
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
    // Each change starts the 200 ms anew: three keystrokes 100 ms apart give one pass, 200 ms
    // after the last.
    for (QLineEdit* edit : {m_from, m_to, m_name})
        connect(edit, &QLineEdit::textChanged, m_typingPause, qOverload<>(&QTimer::start));
    // Wide enough that every column shows, 标记 included, as far as the screen allows.
    const QSize room = screen() ? screen()->availableGeometry().size() : QSize(1280, 800);
    // What the window needs beyond its columns: the margins and the table's frame on both sides,
    // the vertical scroll bar and 8 pixels to spare.
    const int frame = 2 * (layout->contentsMargins().left() + m_table->frameWidth()) +
                      m_table->verticalScrollBar()->sizeHint().width() + 8;
    // The screen is the upper limit: with 1280 x 800 available, a wish for 1500 pixels opens at
    // 1280 x 720.
    resize(std::min(openingWidth + frame, room.width()), std::min(720, room.height()));

    connect(&m_board, &BoardController::notesChanged, m_notes, &QPlainTextEdit::setPlainText);
    connect(&m_board, &BoardController::readingStarted, this, &BoardWindow::showReadingStarted);
    connect(&m_board, &BoardController::readingProgressed, m_readProgress, &QProgressBar::setValue);
    connect(&m_board, &BoardController::readingDone, this, [this] {
        m_readProgress->hide();
        m_cancelReading->hide();
    });
    connect(&m_board, &BoardController::roundsChanged, this, &BoardWindow::showRounds);
    // Whichever round the roster belongs to, the group list is rebuilt for the chosen one.
    // chooseGroup() keeps its signals quiet, so the refresh has to be asked for here.
    connect(&m_board, &BoardController::rosterRead, this, [this](const std::string&) {
        chooseGroup();
        refresh();
    });
    // The panel exists only after its first opening; openRounds() hands it the offset known by
    // then.
    connect(&m_board, &BoardController::clockOffsetChanged, this, [this](qint64 offset) {
        if (m_roundsPanel)
            m_roundsPanel->setClockOffset(offset);
    });
    // The list holds guarded pointers, which turn null when a race's window is destroyed, hence
    // the check before each use. Two windows on the same round both get the line.
    connect(&m_board, &BoardController::roundLineArrived, this, [this](const BoardRow& line) {
        for (const QPointer<RaceView>& race : m_races)
            if (race && race->roundId() == line.roundId)
                race->takeResult(seatOf(line), line);
    });
    connect(&m_board, &BoardController::failed, this,
            [](const QString& message) { frame::ShowMessage(message); });
}

// m_board is a member and is destroyed right after this body, while the window's children go later
// still, in the base class. The panel may never have been opened: deleting null does nothing.
BoardWindow::~BoardWindow()
{
    // The rounds' panel asks the board's round worker, which goes with the board, before the
    // window's children do.
    delete m_roundsPanel;
}

void BoardWindow::showReadingStarted(int sources)
{
    // One source (a room's folder, a big file) has no count to show: the bar is busy instead.
    m_readProgress->setRange(0, sources > 1 ? sources : 0);
    // A second reading would otherwise start from the value the last one left.
    m_readProgress->setValue(0);
    m_readProgress->show();
    m_cancelReading->show();
}

void BoardWindow::showHall(const std::string& conninfo)
{
    setWindowTitle(QStringLiteral("成绩榜 - 比赛大厅"));
    m_board.showHall(conninfo);
}

// refresh() also stops the pause timer, so the pass made here is not repeated when the pause would
// have ended.
void BoardWindow::applyFiltersNow()
{
    refresh();
}

void BoardWindow::refresh()
{
    // A choice made while the typing pause still runs already takes the typed text along; a timer
    // left running would make the same pass a second time.
    m_typingPause->stop();
    BoardChoice choice;
    choice.view = m_view->currentIndex();
    choice.fromDate = m_from->text();
    choice.toDate = m_to->text();
    // Index 4 gives digit 3. At index 0 the field is left as BoardChoice starts it.
    if (m_sample->currentIndex() > 0)
        choice.sampleDigit = m_sample->currentIndex() - 1;
    choice.nameContains = m_name->text();
    choice.verifiedOnly = m_verifiedOnly->isChecked();
    // A group counts only within a round. Its item's text is the group's name itself, whereas
    // index 0 is the label for every group and must not be passed on as one.
    if (const hall::ContestRound* round = chosenRound()) {
        choice.roundId = round->id;
        if (m_group->currentIndex() > 0)
            choice.group = m_group->currentText().toStdString();
    }
    m_board.choose(choice);
}

QString BoardWindow::notes() const
{
    return m_notes->toPlainText();
}

// The extension alone picks the writer, in either case of letters, and `gbk` matters only for
// .csv. No value comes back for another kind, whose message has been shown by then. The view, the
// order and the titles are read here, before the work starts, so the closures touch no widget.
std::optional<BoardWork> BoardWindow::startExport(const QString& path, bool gbk)
{
    const std::string target = path.toStdString();
    const BoardLines lines = m_board.model().lines();
    // A reference here, but the [=] closures copy the vector itself, so a later change of the
    // table's order does not reach a running export.
    const std::vector<int>& places = m_board.model().places();
    const QString title = pageTitle();
    const std::string roundTitle = roundExportTitle(); // none: the files as they always were
    std::function<void(WorkProgress&)> work;
    // The lines stay as they are until the work is done: the board holds them meanwhile.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        work = [=](WorkProgress& progress) {
            writeExportFile(target,
                            csvOf(lines, places, gbk ? CsvEncoding::Gbk : CsvEncoding::Utf8WithMark,
                                  &progress, roundTitle));
        };
    else if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        work = [=](WorkProgress& progress) {
            writeXlsx(target, lines, places, &progress, roundTitle);
        };
    else if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        work = [=](WorkProgress& progress) { writePdf(target, title, lines, places, &progress); };
    else
        try {
            // This branch sets no work and relies on the throw: the catch shows the message and
            // returns before startWork() could get an empty function.
            failExport(target, "只能导出 .csv, .xlsx 或 .pdf 文件");
        } catch (const core::Exception& error) {
            // The message is in the ANSI code page, while fromStdString() expects UTF-8.
            frame::ShowMessage(QString::fromStdString(core::utf8FromAnsi(error.message())));
            return std::nullopt;
        }
    // A cancelled export leaves the target as it was: the scratch file is removed.
    return m_board.startWork(lines.size(), std::move(work));
}

bool BoardWindow::exportTo(const QString& path, bool gbk)
{
    std::optional<BoardWork> work = startExport(path, gbk);
    return work && waitForWork(*work);
}

// Gives true only when the work ran to its end. Both the scripts' waits and showWork() end here,
// so failures are told in one place and callers need no message of their own.
bool BoardWindow::waitForWork(const BoardWork& work)
{
    try {
        m_board.finishWork(work);
    } catch (const WorkStopped&) {
        // A cancel is the user's own wish, so it gives false without a message.
        return false;
    } catch (const core::Exception& error) {
        frame::ShowMessage(QString::fromStdString(core::utf8FromAnsi(error.message())));
        return false;
    }
    return true;
}

// Three things hang on the dialog: its cancel sets the stop flag, a timer copies the count of
// finished lines into the bar, and a watcher hears the end. Timer and watcher are the dialog's
// children and go with it. `finished` is called once the work has really ended, also after a
// cancel, not at the press of the button.
void BoardWindow::showWork(const QString& label, BoardWork work,
                           std::function<void(bool done)> finished)
{
    // The window keeps painting and answers the cancel while the work runs: no loop of its own
    // waits for it, the work's end comes by the window's.
    auto* dialog = new QProgressDialog(
        label, QStringLiteral("取消"), 0,
        static_cast<int>(std::min<std::size_t>(work.progress->total, INT_MAX)), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Work expected to be over sooner than this shows no dialog at all.
    dialog->setMinimumDuration(300);
    // A full count is not yet the end of the work, so the bar reaching its maximum must neither
    // close nor reset the dialog; the watcher closes it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    const std::shared_ptr<WorkProgress> progress = work.progress;
    // Only a request: the work goes on until it notices the flag. The captured pointer keeps the
    // flag alive for as long as the dialog can set it.
    connect(dialog, &QProgressDialog::canceled, dialog, [progress] { progress->stop = true; });
    auto* ticks = new QTimer(dialog);
    // The count is polled from the window's thread, since the work runs beside it and must not
    // touch widgets. It is cut at INT_MAX because the bar counts in int, as its maximum is above.
    connect(ticks, &QTimer::timeout, dialog, [dialog, progress] {
        dialog->setValue(static_cast<int>(std::min<std::size_t>(progress->done, INT_MAX)));
    });
    ticks->start(100);
    auto* watcher = new QFutureWatcher<void>(dialog);
    connect(watcher, &QFutureWatcher<void>::finished, this,
            [this, dialog, work, finished = std::move(finished)] {
                // Closing only schedules the deletion, so the watcher whose signal is being
                // handled outlives this function.
                dialog->close();
                // The future has finished by now, so this does not hold up the window: it collects
                // the outcome and shows a failure.
                finished(waitForWork(work));
            });
    // Set after the connection, so that work already over by now is still heard.
    watcher->setFuture(work.done);
}

void BoardWindow::exportView()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出"), {},
        QStringLiteral("CSV UTF-8 (*.csv);;CSV GBK (*.csv);;Excel (*.xlsx);;PDF (*.pdf)"), &filter);
    if (path.isEmpty())
        return;
    const QString target = exportPathFor(path, filter);
    // Both CSV types share one extension, so only the chosen filter's text tells GBK from UTF-8.
    // The empty callback is enough, as waitForWork() has shown any failure.
    if (std::optional<BoardWork> work =
            startExport(target, filter.startsWith(QLatin1String("CSV GBK"))))
        showWork(QStringLiteral("正在导出 %1").arg(target), std::move(*work), [](bool) {});
}

// "final" with the Excel type becomes "final.xlsx", and with either CSV type "final.csv". A name
// that has an extension is kept even against the chosen type: "final.pdf" stays a PDF, and
// "final.txt" stays for startExport() to refuse.
QString BoardWindow::exportPathFor(const QString& typed, const QString& chosenType)
{
    // A name typed without its extension takes the chosen type's, as the dialog promises.
    if (!QFileInfo(typed).suffix().isEmpty())
        return typed;
    return typed + (chosenType.startsWith(QLatin1String("Excel")) ? QStringLiteral(".xlsx")
                    : chosenType.startsWith(QLatin1String("PDF")) ? QStringLiteral(".pdf")
                                                                  : QStringLiteral(".csv"));
}

// `painted` carries the painter's answer out of the work. It is shared because the closure may
// still hold it after the caller has let go, and it may be read only once the work has ended.
std::optional<BoardWork> BoardWindow::startPrint(QPrinter& printer, std::shared_ptr<bool> painted)
{
    const BoardLines lines = m_board.model().lines();
    const std::vector<int>& places = m_board.model().places();
    const QString title = pageTitle();
    // The printer is captured by reference: the caller has to keep it alive until the work is
    // over, which printTo() does by waiting. Everything else is copied into the closure.
    return m_board.startWork(
        lines.size(), [&printer, painted, title, lines, places](WorkProgress& progress) {
            try {
                *painted = paintTablePages(printer, title, lines, places, &progress);
            } catch (const WorkStopped&) {
                printer.abort(); // nothing of it goes to the printer
                throw;
            }
        });
}

// printTo() waits for its work, so the pages are complete when the callback returns to the
// preview.
void BoardWindow::printView()
{
    // The preview paints its pages as it shows them, and once more to print them.
    printPreview(this, [this](QPrinter& printer) { printTo(printer); })->exec();
}

bool BoardWindow::printTo(QPrinter& printer)
{
    auto painted = std::make_shared<bool>(false);
    std::optional<BoardWork> work = startPrint(printer, painted);
    const bool done = work && waitForWork(*work);
    // Work that failed or was cancelled has been dealt with by waitForWork(). What is left is work
    // that ended without an exception but whose painter answered false, and that still needs a
    // message.
    if (!done || *painted)
        return done;
    frame::ShowMessage(QStringLiteral("无法打印"));
    return false;
}

// Null without a selection. The line stays the model's, so the pointer is for use at once and not
// for keeping.
const BoardRow* BoardWindow::selectedLine() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return &m_board.model().line(rows.first().row());
}

void BoardWindow::showTestChart()
{
    const BoardRow* line = selectedLine();
    if (!line) {
        frame::ShowMessage(QStringLiteral("请先选择一行"));
        return;
    }
    // A copy, because a curve read from the history is put into it below without changing the
    // board's line.
    BoardRow test = *line;
    // Compared at position 0 only: the prefix has to begin the source's name, not merely occur in
    // it.
    const bool fromHall = test.source.rfind("大厅 ", 0) == 0; // its curve came with it
    // The curve is read from the history file only when a chart asks for it. A line without an id
    // has nothing to look up, and a hall's source names no file to open.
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
    // Goes through all the rows the board holds, not the lines the table shows, so the filters and
    // the ranking do not shorten the chart.
    for (const BoardRow& row : m_board.data().rows)
        if (row.name == line->name && pcOf(row) == pc)
            tests.push_back(row);
    showInDialog(this, typistChart(tests), QStringLiteral("个人走势"));
}

void BoardWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that is not accepted here never reaches dropEvent().
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void BoardWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    // Web addresses among the dropped items are skipped. A drop of nothing but those adds no
    // source and is not accepted.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    if (!paths.empty()) {
        addSources(paths);
        event->acceptProposedAction();
    }
}

void BoardWindow::setSamplesFolder(const std::string& folder)
{
    m_board.setSamplesFolder(folder);
}

void BoardWindow::setSpeedLimit(double charactersAMinute)
{
    m_board.setSpeedLimit(charactersAMinute);
}

void BoardWindow::chooseSamplesFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("范文文件夹: 用来核对成绩的范文"),
                                          QString::fromStdString(samplesFolder()));
    // Empty when the dialog was cancelled: the folder in use then stays.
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

// The group choice is not shown yet: it appears in chooseGroup(), once the chosen round's roster
// has groups.
void BoardWindow::setRoundServices(RoundServices services)
{
    m_board.setRoundServices(std::move(services));
    m_round->show();
    m_roundsButton->show();
}

// Makes the panel at the first call and brings the same one back at later calls, so its
// connections are made once. Null, after a message, when the board has no round worker.
RoundsPanel* BoardWindow::openRounds()
{
    RoundWorker* worker = m_board.roundWorker();
    if (!worker) {
        frame::ShowMessage(QStringLiteral("没有连接比赛服务器: 请用 --hall 启动成绩榜"));
        return nullptr;
    }
    if (!m_roundsPanel) {
        // Kept when closed, so that an answer still on its way finds it: it goes with the board.
        m_roundsPanel = new RoundsPanel(*worker, this);
        // The clock signal may have come before there was a panel to hear it.
        m_roundsPanel->setClockOffset(m_board.clockOffsetMs());
        connect(m_roundsPanel, &RoundsPanel::roundsRead, this, &BoardWindow::takeRounds);
        connect(m_roundsPanel, &RoundsPanel::roundCreated, this,
                [this](const std::string&, const std::string& bytes) { addRoundSample(bytes); });
        connect(m_roundsPanel, &RoundsPanel::raceAsked, this, &BoardWindow::openRace);
        connect(m_roundsPanel, &RoundsPanel::rankingAsked, this,
                [this](const hall::ContestRound& round) {
                    // The ranking is in the board's own window, which the panel may cover, so it
                    // is raised after the choice.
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
    // Without services there is nothing to connect the race with, and unlike openRounds() this
    // shows no message.
    if (!m_board.roundServices())
        return nullptr;
    // The first pair of brackets fetches the maker, the second calls it, so this race gets a
    // service made for it.
    auto* race =
        new RaceView(round, m_board.roundServices()(), m_board.sampleOf(round.sampleSha256),
                     m_board.sharedStreamedProgress(), this);
    // Drops the windows closed since the last opening; the list would otherwise grow with every
    // race opened.
    std::erase_if(m_races, [](const QPointer<RaceView>& r) { return r.isNull(); });
    m_races.emplace_back(race);
    // The seats that finished before the race was opened.
    for (const BoardRow& row : m_board.data().rows)
        if (row.roundId == round.id)
            race->takeResult(seatOf(row), row);
    race->show();
    return race;
}

// Looks the round up by the id stored with the item, not by its title. The pointer is the board's
// own; it is null for item 0 and for an id the board does not know.
const hall::ContestRound* BoardWindow::chosenRound() const
{
    if (m_round->currentIndex() <= 0)
        return nullptr;
    return m_board.roundOf(m_round->currentData().toString().toStdString());
}

void BoardWindow::showRounds()
{
    const hall::ContestRound* chosen = chosenRound();
    const std::string chosenId = chosen ? chosen->id : std::string();
    {
        const QSignalBlocker quiet(m_round);
        m_round->clear();
        m_round->addItem(QStringLiteral("全部轮次"));
        for (const hall::ContestRound& round : m_board.rounds())
            m_round->addItem(QString::fromStdString(round.title), QString::fromStdString(round.id));
        // findData() answers -1 for a missing id, which becomes 0, the item for every round.
        // Rounds that moved in the list are found again by id.
        m_round->setCurrentIndex(std::max(0, m_round->findData(QString::fromStdString(chosenId))));
    }
    // Open races take the round as read anew; one whose round is no longer listed keeps what it
    // had.
    for (const QPointer<RaceView>& race : m_races)
        if (race)
            if (const hall::ContestRound* round = m_board.roundOf(race->roundId()))
                race->takeRound(*round);
    if (chosenRound() == nullptr && !chosenId.empty())
        chooseRound({}); // the round is gone from the server
}

// The index is set first, because chooseGroup() and refresh() both read the round from it. The
// refresh does not wait for the roster asked for here: when that arrives, rosterRead rebuilds the
// groups and refreshes again. An empty or unknown id selects every round.
void BoardWindow::chooseRound(const std::string& roundId)
{
    const int at = roundId.empty() ? 0 : m_round->findData(QString::fromStdString(roundId));
    {
        const QSignalBlocker quiet(m_round);
        m_round->setCurrentIndex(std::max(0, at));
    }
    chooseGroup();
    if (const hall::ContestRound* round = chosenRound())
        m_board.askRoster(round->id);
    refresh();
}

void BoardWindow::chooseGroup()
{
    // The groups of the chosen round's roster; none to choose without one.
    const QString was = m_group->currentIndex() > 0 ? m_group->currentText() : QString();
    const hall::ContestRound* round = chosenRound();
    const std::set<std::string> groups =
        round ? m_board.groupsOf(round->id) : std::set<std::string>();
    // Clearing and filling would each call refresh() with a half-built list. The price is that
    // callers have to refresh after this method.
    const QSignalBlocker quiet(m_group);
    m_group->clear();
    m_group->addItem(QStringLiteral("全部组别"));
    for (const std::string& group : groups)
        m_group->addItem(QString::fromStdString(group));
    m_group->setCurrentIndex(std::max(0, m_group->findText(was)));
    m_group->setVisible(!groups.empty());
}

std::string BoardWindow::roundExportTitle() const
{
    const hall::ContestRound* round = chosenRound();
    if (!round)
        return {};
    // isHidden() asks whether the choice itself was hidden, so the group is still named when the
    // whole window is not on screen, as in a script's export. Round "Final" with group "A" gives
    // "Final - A".
    if (!m_group->isHidden() && m_group->currentIndex() > 0)
        return round->title + " - " + m_group->currentText().toStdString();
    return round->title;
}

// The typed title "Cup" and the round title "Final - A" give "Cup - Final - A". With one of them
// empty the other stands alone, without a dash.
QString BoardWindow::pageTitle() const
{
    const QString round = QString::fromStdString(roundExportTitle());
    if (round.isEmpty())
        return m_title->text();
    return m_title->text().isEmpty() ? round : m_title->text() + QStringLiteral(" - ") + round;
}

} // namespace quarvel::board
