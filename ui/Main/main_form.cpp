// The main window's own commands, and the one block that binds every event to its handler.
#include "main_form.h"

#include "hall_link.h"
#include "key_sources.h"
#include "locked_box_guard.h"
#include "read_only_accessible.h"
#include "round_link.h"
#include "typing_aids.h"

#include "core/errors.h"
#include "core/input_commit.h"
#include "core/integer_text.h"
#include "core/messages.h"
#include "core/typing_test.h"
#include "frame/dialogs.h"
#include "frame/reporting_errors.h"
#include "main_form_elements.h"
#include "pc/test_run.h"
#include "ui/qt_ansi.h"
#include "ui/resources/window_resources.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QUrl>

#ifndef QUARVEL_WEBSITE_URL
#define QUARVEL_WEBSITE_URL "https://example.invalid/quarvel/download"
#endif

namespace quarvel::ui {
namespace {

/** "宋体" first; where it is missing, a CJK serif font of the same style. */
QStringList songtiFamilies()
{
    return {QStringLiteral("宋体"),
            QStringLiteral("SimSun"),
            QStringLiteral("AR PL UMing CN"),
            QStringLiteral("AR PL UMing TW"),
            QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("Noto Sans CJK SC")};
}

/** clScrollBar and clSilver, the backgrounds of the counters. */
const QColor kScrollBarGrey(0xC8, 0xC8, 0xC8);
const QColor kSilver(0xC0, 0xC0, 0xC0);

/** Below this height the splitter snaps a box shut. */
constexpr int kSplitterSnap = 30;

/** Client area of the design: Panel1, RichEdit1, Splitter1, RichEdit2 and Panel2. */
constexpr int kClientWidth = 644;
constexpr int kClientHeight = 36 + 181 + 3 + 170 + 48;

} // namespace

TMainForm::TMainForm(const std::string& programFolder, MainFormServices services,
                     const core::Clock* clock, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), m_hall(services.hall),
      m_rounds(services.rounds)
{
    registerWindowResources();
    // Before any box exists: an interface made for a box is kept for as long as the box lives.
    installReadOnlyAccessibility();
    ui->setupUi(this);
    setWindowIcon(QIcon(programIcon()));
    applyDesignFonts();

    ui->UpDown1->setBuddy(ui->MaskEdit1);
    ui->UpDown2->setBuddy(ui->MaskEdit2);
    ui->UpDown3->setBuddy(ui->MaskEdit3);
    ui->RichEdit2->setAcceptDrops(false); // nothing dragged out of the sample lands here
    // The sample never reaches a clipboard, the primary selection or an input method's
    // clipboard history, so that no route leads from it to the typing box.
    ui->RichEdit1->setExportsSelection(false);
    ui->RichEdit1->setPasteAllowed(false);
    // Locked during a test for every route in, not for keys alone.
    LockedBoxGuard::guard(ui->Edit1);
    LockedBoxGuard::guard(ui->MaskEdit1);
    ui->N1->actions().at(1)->setObjectName(QStringLiteral("N4"));

    // The splitter gives all new height to the typing box.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({181, 170});
    ui->Splitter1->handle(1)->setCursor(Qt::SplitVCursor);
    // The boxes' least height of 30 is the splitter's snapping rule, not a floor of the layout:
    // a short window shrinks the typing box alone, and a drag below 30 snaps the box shut.
    // (One pixel, not zero: zero would let the boxes' size hints set a floor of their own.)
    ui->RichEdit1->setMinimumHeight(1);
    ui->RichEdit2->setMinimumHeight(1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Every typist gets the same number of seconds: no coarse timer slack adds up over a test.
    Timer1->setTimerType(Qt::PreciseTimer);

    if (!clock) {
        m_systemClock = std::make_unique<core::SystemClock>();
        clock = m_systemClock.get();
    }
    m_programFolder = programFolder;
    m_files = std::make_unique<core::ProgramFiles>(programFolder);
    m_elements = std::make_unique<MainFormElements>(*this, *ui, *Timer1);
    m_hall.attach(*this, [this] { return m_test && m_test->running(); });
    m_run = std::make_unique<pc::TestRun>(*m_elements, *m_files, *clock,
                                          m_hall.history(services.history), services.journal,
                                          services.ticks, services.utc);
    m_test = &m_run->test();
    m_run->follow(m_rounds.seat());
    m_run->streamTo(m_hall.liveStream());
    m_keySources = KeySources::listen();
    ui->RichEdit2->setKeyLedger(&m_keySources->ledger());
    m_keyboardOnly = m_hall.keyboardOnly();
    // A logout or a kill -TERM ends the program with the test unfinished: it is saved as it
    // stands, and offered at the next start.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        try {
            m_run->saveNow();
        } catch (const std::exception& error) {
            frame::reportError(error);
        }
    });

    bindEvents();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

TMainForm::~TMainForm()
{
    // The test goes (the rounds let go of it first); the hall it hands its results to, and the
    // history beneath both, belong to the start-up and go after the window.
    ui->RichEdit2->setKeyLedger(nullptr); // the box outlives the listener by a moment
    m_test = nullptr;
    m_run.reset();
    m_hall.detach();
}

core::TypingTest& TMainForm::typingTest()
{
    return *m_test;
}

void TMainForm::applyDesignFonts()
{
    QFont windowFont = font();
    windowFont.setFamilies(songtiFamilies());
    windowFont.setPixelSize(13);
    setFont(windowFont);
    // Drop-down menus are windows of their own and take no font from the window unasked.
    for (QMenu* menu : findChildren<QMenu*>())
        menu->setFont(windowFont);
    // The counters and time labels are red in the window's font: coloured by their palette,
    // since a style sheet would fix their font before the window's is set.
    const std::pair<QLabel*, QColor> counters[] = {{ui->srzs, kScrollBarGrey}, {ui->jczs, kSilver},
                                                   {ui->cwzs, kSilver},        {ui->szdf, kSilver},
                                                   {ui->SetTime, {}},          {ui->UsedTime, {}}};
    for (const auto& [label, background] : counters) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        if (background.isValid())
            palette.setColor(QPalette::Window, background);
        label->setPalette(palette);
    }
    // Labels size themselves to their text in the window's font.
    for (QLabel* label : ui->Panel2->findChildren<QLabel*>())
        label->adjustSize();
    for (TRichEdit* box : {ui->RichEdit1, ui->RichEdit2}) {
        QFont boxFont = box->font();
        boxFont.setFamilies(songtiFamilies());
        boxFont.setPointSize(12);
        box->setFont(boxFont);
    }
}

void TMainForm::bindEvents()
{
    // Each signal's handler reports its own errors: none may pass through Qt's emission.
    const auto slot = [this](void (TMainForm::*handler)()) {
        return frame::reportingErrors([this, handler] { (this->*handler)(); });
    };
    connect(ui->Button1, &QPushButton::clicked, this, slot(&TMainForm::Button1Click));
    ui->RichEdit1->OnKeyPress = [this](char& key) { RichEdit1KeyPress(key); };
    ui->RichEdit2->OnCommitRefused = [this](std::size_t byte, const core::AnsiString& commit) {
        RichEdit2CommitRefused(byte, commit);
    };
    ui->RichEdit2->OnUnpaidChange = [this](const core::TypedChange& change) {
        return RichEdit2Unpaid(change);
    };
    connect(ui->RichEdit2, &QPlainTextEdit::textChanged, this, slot(&TMainForm::RichEdit2Change));
    connect(ui->MaskEdit1, &QLineEdit::textChanged, this, slot(&TMainForm::MaskEdit1Change));
    ui->UpDown2->OnChanging = [this](bool& allow, int to) {
        UpDown2Changing(ui->UpDown2, allow, to);
    };
    ui->UpDown3->OnChanging = [this](bool& allow, int to) {
        UpDown2Changing(ui->UpDown3, allow, to);
    };
    connect(Timer1, &QTimer::timeout, this, slot(&TMainForm::Timer1Timer));
    // Queued: the splitter finishes its own move before the box is snapped shut.
    connect(ui->Splitter1, &QSplitter::splitterMoved, this, slot(&TMainForm::Splitter1Moved),
            Qt::QueuedConnection);
    connect(ui->N2, &QAction::triggered, this, slot(&TMainForm::N2Click));
    connect(ui->N5, &QAction::triggered, this, slot(&TMainForm::N5Click));
    connect(ui->N3, &QAction::triggered, this, slot(&TMainForm::N3Click));
    connect(ui->N7, &QAction::triggered, this, slot(&TMainForm::N6Click));
    connect(ui->N8, &QAction::triggered, this, slot(&TMainForm::N8Click));
}

void TMainForm::Splitter1Moved()
{
    QList<int> sizes = ui->Splitter1->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    if (sizes[0] > 0 && sizes[0] < kSplitterSnap)
        sizes = {0, total};
    else if (sizes[1] > 0 && sizes[1] < kSplitterSnap)
        sizes = {total, 0};
    else
        return;
    ui->Splitter1->setSizes(sizes);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    FormShow();
}

void TMainForm::FormShow()
{
    m_elements->loadSample(m_files->loadNotice());
    m_test->offerUnfinished();
    m_rounds.countdownTick(); // a round announced before the window showed
    m_hall.showSettingsProblem();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_test->running() && m_elements->askChoice(core::messages::confirmQuitDuringTest(),
                                                   {core::messages::quitChoice(),
                                                    core::messages::keepTestingChoice()}) != 0) {
        event->ignore();
        return;
    }
    // Quitting now: the test stays unfinished in the journal, to be offered at the next start,
    // and its clock stops here, so that nothing of it can finish behind a closed window.
    try {
        m_run->saveNow();
    } catch (const std::exception& error) {
        frame::reportError(error); // the save of the second before stands; the close goes on
    }
    m_run->stop();
    QMainWindow::closeEvent(event);
}

void TMainForm::Button1Click()
{
    // A round announced or begun here is no time for a test of the typist's own.
    if (m_rounds.takeButton1())
        return;
    // A record the folder cannot take is said now, not by the finish's error box.
    if (!m_test->running() && !m_elements->text(core::TextElement::Edit1).empty() &&
        !m_files->resultsWritable()) {
        frame::ShowMessage(
            toQt(core::messages::resultsNotWritable(core::ansiFromUtf8(m_files->resultsPath()))));
        return;
    }
    // On a contest PC the typist and the supervisor hear, before every test, of an input
    // method that can put a prepared text in at once; such a commit is refused all the same.
    if (m_hall.contestPc() && !m_test->running()) {
        const QStringList features = preparedTextFeatures();
        if (!features.isEmpty())
            frame::ShowMessage(
                QStringLiteral("本机输入法的%1功能开着, 它能把事先准备的文字一次输入. "
                               "比赛中一次输入超过 %2 个字不计成绩; "
                               "请监考老师按比赛说明关闭这些功能.")
                    .arg(features.join(QStringLiteral("、")))
                    .arg(core::kLongestInputMethodCommit));
    }
    m_test->Button1Click();
}

void TMainForm::RichEdit1KeyPress(char& key)
{
    if (key == 3 || key == 22 || key == 24)
        frame::ShowMessage(toQt(core::messages::contestGuard()));
    core::Abort();
}

void TMainForm::RichEdit2CommitRefused(std::size_t byte, const core::AnsiString& commit)
{
    if (!m_test->running())
        return;
    m_test->refuseCommit(byte, commit);
    QApplication::beep();
}

bool TMainForm::RichEdit2Unpaid(const core::TypedChange& change)
{
    if (!m_test->running())
        return false;
    if (!m_keyboardOnly && change.payment.source != core::KeySource::Synthetic)
        return false; // scored, and the board flags it
    m_test->refuseUnpaid(change);
    return true;
}

void TMainForm::RichEdit2Change()
{
    m_test->RichEdit2Change();
}

void TMainForm::MaskEdit1Change()
{
    const core::AnsiString seconds =
        core::IntToStr(std::int64_t{core::StrToInt(fromQt(ui->MaskEdit1->text()))} * 60);
    m_elements->setText(core::TextElement::SetTime, seconds);
    m_elements->setText(core::TextElement::UsedTime, seconds);
}

void TMainForm::UpDown2Changing(TUpDown* sender, bool& /*allowChange: left as it came*/,
                                int newPosition)
{
    // The size applied is the one the size box shows once the step is done.
    const int points =
        sender == ui->UpDown2 ? newPosition : core::StrToInt(fromQt(ui->MaskEdit2->text()));
    ui->RichEdit1->setFontPoints(points);
    ui->RichEdit2->setFontPoints(points);
}

void TMainForm::Timer1Timer()
{
    m_run->tick();
}

void TMainForm::N2Click()
{
    Button1Click();
}

void TMainForm::N5Click()
{
    close();
}

void TMainForm::N3Click()
{
    // The desktop hands the address to the web browser; its answer is not reported.
    QDesktopServices::openUrl(QUrl(QStringLiteral(QUARVEL_WEBSITE_URL)));
}

void TMainForm::N6Click()
{
    if (!m_aboutBox && m_makeAboutBox)
        m_aboutBox = m_makeAboutBox();
    if (m_aboutBox)
        m_aboutBox->show();
}

void TMainForm::N8Click()
{
    // The board is a program of its own: the typing window loads none of its libraries, and
    // a board left open never stands in a test's way.
    QStringList sources;
    for (const std::string& path : {m_files->resultsPath(), m_files->historyPath()})
        if (QFileInfo::exists(QString::fromStdString(path)))
            sources << QString::fromStdString(path);
    const QString board = QString::fromStdString(m_programFolder) + QStringLiteral("quarvel-board");
    if (!QProcess::startDetached(board, sources))
        frame::ShowMessage(QStringLiteral("无法启动成绩榜\"%1\"").arg(board));
}

} // namespace quarvel::ui
