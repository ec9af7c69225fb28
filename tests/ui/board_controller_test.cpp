// The board's work beside its window, as the window's owner sees it go: a board closed while
// it reads or exports, and a round worker whose call is still at the server, each wait for
// their threads, which touch nothing of theirs after; the answers of a gone worker are dropped.
#include "board/window/board_controller.h"
#include "board/window/board_model.h"
#include "board/window/board_window.h"
#include "board/window/round_worker.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace quarvel;

namespace {

/** What a call at a server that does not answer leaves behind, seen from outside the worker. */
struct HangingServer
{
    std::mutex mutex;
    std::condition_variable changed;
    bool calledIn = false;
    bool stopped = false;
    std::atomic<bool> serviceGone = false;
    std::atomic<bool> callReturned = false;
};

/** A service whose rounds' read waits for the server until the worker stops it. */
class HangingService : public board::RoundService
{
public:
    explicit HangingService(std::shared_ptr<HangingServer> server) : m_server(std::move(server)) {}
    ~HangingService() override { m_server->serviceGone = true; }

    std::string createRound(hall::RoundPlan, const std::string&) override { return {}; }
    void endRound(const std::string&) override {}
    void extendRound(const std::string&, int) override {}
    std::vector<hall::ContestRound> readRounds() override
    {
        std::unique_lock lock(m_server->mutex);
        m_server->calledIn = true;
        m_server->changed.notify_all();
        m_server->changed.wait(lock, [&] { return m_server->stopped; });
        m_server->callReturned = true;
        throw std::runtime_error("stopped");
    }
    std::vector<hall::RosterEntry> readRoster(const std::string&) override { return {}; }
    std::vector<hall::SeatProgress> readProgress(const std::string&,
                                                 std::optional<std::int64_t>) override
    {
        return {};
    }
    std::optional<std::string> readRoundSample(const std::string&) override { return {}; }
    std::int64_t clockOffsetMs() override { return 0; }
    void stop() override
    {
        const std::lock_guard lock(m_server->mutex);
        m_server->stopped = true;
        m_server->changed.notify_all();
    }

private:
    std::shared_ptr<HangingServer> m_server;
};

/** A results file long enough that a reading of it is still going when the board closes. */
std::string longResultsFile(const testing::ProgramFolder& pc)
{
    QByteArray results = testing::ansiBytes(QStringLiteral("[成绩记录]\r\n"));
    for (int i = 0; i < 300'000; ++i)
        results += "T" + QByteArray::number(i) + "=" + QByteArray::number(i % 900) + ";" +
                   QByteArray::number(i % 900 + 5) + ";1;10\r\n";
    pc.writeBytes("Note.ini", results);
    return pc.path("Note.ini");
}

class BoardControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { testing::presenter().clear(); }

    void aRoundWorkerGoingStopsItsCallAndTakesItsConnectionWithIt()
    {
        auto server = std::make_shared<HangingServer>();
        bool answered = false;
        bool failed = false;
        {
            board::RoundWorker worker(std::make_unique<HangingService>(server));
            worker.ask([](board::RoundService& s) { return s.readRounds(); },
                       [&](const std::vector<hall::ContestRound>&) { answered = true; },
                       [&](const QString&) { failed = true; });
            std::unique_lock lock(server->mutex);
            server->changed.wait(lock, [&] { return server->calledIn; });
        }
        // Gone with its window: the call was stopped and waited for, the service freed.
        QVERIFY(server->callReturned);
        QVERIFY(server->serviceGone);
        // Its answer, on its way meanwhile, finds no one.
        QCoreApplication::processEvents();
        QVERIFY(!answered);
        QVERIFY(!failed);
    }

    void aRoundWorkerAnswersInTheOrderAsked()
    {
        auto server = std::make_shared<HangingServer>();
        board::RoundWorker worker(std::make_unique<HangingService>(server));
        QStringList heard;
        for (int i = 0; i < 5; ++i)
            worker.ask([i](board::RoundService& s) { return s.clockOffsetMs() + i; },
                       [&](std::int64_t n) { heard << QString::number(n); }, [](const QString&) {});
        QTRY_COMPARE(worker.pending(), 0);
        QCOMPARE(heard, (QStringList{"0", "1", "2", "3", "4"}));
    }

    void aBoardClosedWhileItReadsWaitsForTheReading()
    {
        testing::ProgramFolder pc;
        const std::string source = longResultsFile(pc);
        auto board = std::make_unique<board::BoardController>();
        QSignalSpy done(board.get(), &board::BoardController::readingDone);
        board->addSources({source});
        QVERIFY(board->isReading());
        board.reset(); // stops the reading and waits for it: nothing reads a board that is gone
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 0);
    }

    void aBoardClosedWhileItExportsStopsTheExportAndWaitsForIt()
    {
        auto board = std::make_unique<board::BoardController>();
        std::atomic<bool> started = false;
        std::atomic<bool> stoppedAndGone = false;
        std::optional<board::BoardWork> work =
            board->startWork(10, [&](board::WorkProgress& progress) {
                started = true;
                try {
                    for (std::size_t i = 0;; ++i)
                        progress.reached(i % 10);
                } catch (const board::WorkStopped&) {
                    stoppedAndGone = true;
                    throw;
                }
            });
        QVERIFY(work);
        QVERIFY(board->working());
        // One piece of work at a time: the lines it reads stay as they are.
        QVERIFY(!board->startWork(1, [](board::WorkProgress&) {}));
        QTRY_VERIFY(started);
        board.reset();
        QVERIFY(stoppedAndGone);
        QVERIFY(work->done.isFinished());
    }

    void aChoiceMadeWhileAnExportRunsIsShownOnceItIsDone()
    {
        testing::ProgramFolder pc;
        pc.writeAnsi("Note.ini", QStringLiteral("[成绩记录]\r\nA=10;15;1;1\r\nB=20;25;1;1\r\n"));
        board::BoardController board;
        board.addSources({pc.path("Note.ini")});
        board.waitForReading();
        QCOMPARE(board.model().rowCount(), 2);
        std::atomic<bool> letGo = false;
        std::optional<board::BoardWork> work = board.startWork(1, [&](board::WorkProgress&) {
            while (!letGo)
                std::this_thread::yield();
        });
        QVERIFY(work);
        board::BoardChoice onlyB;
        onlyB.nameContains = QStringLiteral("B");
        board.choose(onlyB);
        QCOMPARE(board.model().rowCount(), 2); // the export reads the lines as they were
        letGo = true;
        board.finishWork(*work);
        QCOMPARE(board.model().rowCount(), 1);
        QVERIFY(!board.working());
    }

    void theExportButtonGivesTheWindowBackWhileTheExportRuns()
    {
        testing::ProgramFolder pc;
        pc.writeAnsi("Note.ini", QStringLiteral("[成绩记录]\r\nA=10;15;1;1\r\nB=20;25;1;1\r\n"));
        board::BoardWindow window;
        window.addSources({pc.path("Note.ini")});
        window.waitForReading();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString target = QString::fromStdString(pc.path("out.csv"));
        // The save dialog, answered as the organiser answers it once it is open.
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(target);
            static_cast<QDialog*>(dialog)->accept(); // as its button does
        });
        QPushButton* exportButton = nullptr;
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("导出..."))
                exportButton = button;
        QVERIFY(exportButton);
        exportButton->click();
        // The click is over, the export not taken yet: its end comes by the window's own loop.
        QVERIFY(window.board().working());
        QTRY_VERIFY(!window.board().working());
        QVERIFY(QFileInfo(target).size() > 0);
        QVERIFY(testing::presenter().messages.isEmpty());
    }

    void aFailedWorkTellsItsOwnFailure()
    {
        board::BoardController board;
        std::optional<board::BoardWork> work =
            board.startWork(1, [](board::WorkProgress&) { throw std::runtime_error("disk full"); });
        QVERIFY(work);
        try {
            board.finishWork(*work);
            QFAIL("the failure was lost");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("disk full"));
        }
        QVERIFY(!board.working());
    }
};

} // namespace

QUARVEL_WINDOW_TEST_MAIN(BoardControllerTest)
#include "board_controller_test.moc"
