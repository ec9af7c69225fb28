// The application frame: the error box, the message box, the one place that catches errors,
// and the About box.
#include "core/errors.h"
#include "ui/About/about_box.h"
#include "ui/Main/main_form.h"
#include "ui_about_box.h"
#include "ui_main_form.h"
#include "window_fixture.h"

#include "store/history_reader.h"
#include "store/history_store.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

using namespace quarvel;

namespace {

/** Runs `command` from the event loop, as a click or a tick would. */
void throughEventLoop(std::function<void()> command)
{
    QMetaObject::invokeMethod(qApp, std::move(command), Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

} // namespace

class FrameTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { testing::presenter().clear(); }

    void errorBoxAddsAFullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nominal: file name") << "Unable to write to /p/Note.ini"
                                            << "Unable to write to /p/Note.ini.";
        QTest::newRow("nominal: quote sorts before the stop")
            << "'x' is not a valid integer value"
            << "'x' is not a valid integer value.";
        QTest::newRow("nominal: already a stop") << "Done."
                                                 << "Done.";
        QTest::newRow("nominal: ends in a bracket") << "failed (disk)"
                                                    << "failed (disk)";
        QTest::newRow("nominal: Chinese sorts after the stop") << "打开失败"
                                                               << "打开失败.";
        QTest::newRow("robustness: empty") << ""
                                           << "";
    }
    void errorBoxAddsAFullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(frame::errorBoxText(message), shown);
    }

    void errorsLeavingAHandlerAreReportedAndTheLoopGoesOn()
    {
        throughEventLoop([] { throw core::EIniFileError("Unable to write to /p/Note.ini"); });
        throughEventLoop([] { core::Abort(); });
        throughEventLoop([] { throw std::runtime_error("plain"); });
        // A record that could not be stored is shown exactly as it would have been stored.
        throughEventLoop(
            [] { throw core::EIniFileError("Unable to write to /p/Note.ini", "A01=0;0;0;1"); });
        QCOMPARE(testing::presenter().errors,
                 (QStringList{"Unable to write to /p/Note.ini.", "plain.",
                              "Unable to write to /p/Note.ini.\nA01=0;0;0;1"}));
        QVERIFY(testing::presenter().messages.isEmpty());
    }

    void tickErrorsLeaveTheTestFinishing()
    {
        testing::ProgramFolder folder;
        testing::FixedClock clock;
        testing::MainForm form(folder.folder(), &clock);
        form.show();
        form.form().Edit1->setText("A01");
        form.form().MaskEdit1->setText("1");
        form.form().Button1->click();
        std::filesystem::remove(folder.path("zvNote.txt"));
        QTimerEvent tick(form.Timer1->timerId());
        for (int second = 0; second < 60; ++second)
            QCoreApplication::sendEvent(form.Timer1, &tick);
        QCOMPARE(testing::presenter().errors.size(), 1);
        QVERIFY(testing::presenter().errors.first().startsWith("Cannot open file \""));
        QVERIFY(testing::presenter().errors.first().endsWith(
            "zvNote.txt\". No such file or directory."));
        QVERIFY(form.form().Button1->isEnabled());
        QCOMPARE(folder.read("Note.ini"), testing::ansiBytes("[成绩记录]\r\nA01=0;0;0;1\r\n"));
    }

    void messageBoxCarriesTheApplicationTitleAndClosesOnEnterAndEsc_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("nominal: Enter") << int(Qt::Key_Return);
        QTest::newRow("nominal: Esc") << int(Qt::Key_Escape);
    }
    void messageBoxCarriesTheApplicationTitleAndClosesOnEnterAndEsc()
    {
        QFETCH(int, key);
        frame::setDialogPresenter(nullptr); // the standard boxes
        QString title, text;
        bool hasOk = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->findChild<QLabel*>("MessageText")->text();
            auto* ok = box->findChild<QPushButton*>("OKButton");
            hasOk = ok && ok->text() == "OK" && ok->isDefault();
            QTest::keyClick(box, Qt::Key(key));
        });
        frame::ShowMessage(QStringLiteral("已经按设定时间测试完毕"));
        frame::setDialogPresenter(&testing::presenter());
        QCOMPARE(title, QStringLiteral("Quarvel打字测试软件 V1.0"));
        QCOMPARE(text, QStringLiteral("已经按设定时间测试完毕"));
        QVERIFY(hasOk);
    }

    void errorBoxShowsTheErrorIcon()
    {
        frame::setDialogPresenter(nullptr);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            icon = box->icon();
            title = box->windowTitle();
            box->accept();
        });
        frame::dialogs().error(QStringLiteral("Cannot open clipboard."));
        frame::setDialogPresenter(&testing::presenter());
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(title, QStringLiteral("Quarvel打字测试软件 V1.0"));
    }

    void aboutBoxOpensFromItsMenuEntryAndClosesOnEscAndEnter()
    {
        testing::ProgramFolder folder;
        testing::MainForm form(folder.folder());
        ui::TAboutBox about;
        form.setAboutBox(&about);
        form.show();
        QVERIFY(!about.isVisible());
        QCOMPARE(about.windowTitle(), QStringLiteral("关于Zorvan系列软件"));
        QCOMPARE(about.size(), QSize(300, 207));
        QCOMPARE(about.form().OKButton->text(), QStringLiteral("确定(&O)"));
        QVERIFY(!about.form().ProgramIcon->pixmap().isNull());
        QVERIFY(about.form().AuthorLabel->x() > about.form().ProductName->geometry().right());
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            form.form().N7->trigger();
            QVERIFY(about.isVisible());
            QVERIFY(!about.isModal());
            QTest::keyClick(&about, key);
            QVERIFY(!about.isVisible());
        }
        about.show();
        QTest::mouseClick(about.form().OKButton, Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }

    void aQuitConfirmedDuringATestEndsTheProgramAndLeavesTheTestUnfinished()
    {
        // The confirmation runs an event loop of its own while it is open, as a box on a
        // desktop does: the program ends all the same once the quit is confirmed.
        testing::ProgramFolder folder;
        testing::MainForm form(folder.folder());
        auto* application = static_cast<frame::TApplication*>(QCoreApplication::instance());
        application->setMainWindow(&form);
        form.show();
        form.form().Edit1->setText(QStringLiteral("Q1"));
        form.form().MaskEdit1->setText(QStringLiteral("1"));
        QTest::mouseClick(form.form().Button1, Qt::LeftButton);
        QVERIFY(form.Timer1->isActive());
        testing::presenter().clear();
        testing::presenter().answers = {0}; // 退出
        testing::presenter().whileAsking = [] {
            QEventLoop open;
            QTimer::singleShot(50, &open, &QEventLoop::quit);
            open.exec();
        };
        QVERIFY(theExitEntryEndsTheLoop(form));
        testing::presenter().clear();
        QVERIFY2(!form.Timer1->isActive(), "nothing of the test runs on behind the closed window");
        QVERIFY(!QFileInfo::exists(QString::fromStdString(folder.path("Note.ini"))));
        QVERIFY(store::unfinishedTest(folder.path("History.db")).has_value());
    }

    void qtsOwnTextsAreChineseAndTheProgramsOwnStayAsTheyAre()
    {
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("复制(&C)"));
        QCOMPARE(frame::applicationTitle(), QStringLiteral("Quarvel打字测试软件 V1.0"));
    }

    void exitEntryEndsTheProgram()
    {
        // The event loop the program runs returns once the exit entry has closed the window.
        testing::ProgramFolder folder;
        testing::MainForm form(folder.folder());
        auto* application = static_cast<frame::TApplication*>(QCoreApplication::instance());
        application->setMainWindow(&form);
        form.show();
        QVERIFY(theExitEntryEndsTheLoop(form));
        QVERIFY(!form.isVisible());
    }

private:
    /** Triggers 退出测试 and runs the program's event loop: whether it ended, and by itself. */
    static bool theExitEntryEndsTheLoop(ui::TMainForm& form)
    {
        QTimer::singleShot(0, &form, [&] { form.form().N5->trigger(); });
        bool ended = true;
        QTimer::singleShot(10000, QCoreApplication::instance(), [&] {
            ended = false;
            QCoreApplication::exit(1);
        });
        return QCoreApplication::exec() == 0 && ended;
    }
};

QUARVEL_WINDOW_TEST_MAIN(FrameTest)
#include "frame_test.moc"
