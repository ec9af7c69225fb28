// The typing window in a contest hall: nothing without a Contest.ini, a bad one said at the
// start with its key, an unreachable server said once while the results stay at home.
#include "store/history_reader.h"
#include "store/history_store.h"
#include "ui/Main/main_form.h"
#include "ui_main_form.h"
#include "window_fixture.h"

#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

#include <memory>

using namespace quarvel;

class HallLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        testing::presenter().clear();
        folder = std::make_unique<testing::ProgramFolder>();
    }
    void cleanup()
    {
        form.reset();
        folder.reset();
    }

    void withoutAContestFileTheWindowIsAsEver()
    {
        open();
        QCOMPARE(form->menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
        QVERIFY(testing::presenter().messages.isEmpty());
    }

    void aBadContestFileIsSaidAtTheStartNamingTheKey()
    {
        folder->writeBytes("Contest.ini", "[Contest]\nServer=host=hall.example\n");
        open();
        QCOMPARE(testing::presenter().messages.size(), 1);
        QVERIFY2(testing::presenter().messages.at(0).contains(QStringLiteral("Seat")),
                 qPrintable(testing::presenter().messages.at(0)));
        QCOMPARE(statusText(), QStringLiteral("比赛设置有误"));
    }

    void anUnreachableServerIsSaidOnceAndATestIsKeptAtHome()
    {
        // Nothing listens on port 1: every attempt is refused at once.
        folder->writeBytes("Contest.ini",
                           "[Contest]\nServer=host=127.0.0.1 port=1 dbname=contest\nSeat=A01\n");
        folder->writeBytes("Contest.pgpass", "*:*:*:A01:pass\n");
        QFile::setPermissions(QString::fromStdString(folder->path("Contest.pgpass")),
                              QFile::ReadOwner | QFile::WriteOwner);
        open();
        QTRY_COMPARE_WITH_TIMEOUT(testing::presenter().messages.size(), 1, 10000);
        QVERIFY2(testing::presenter().messages.at(0).contains(QStringLiteral("连不上比赛服务器")),
                 qPrintable(testing::presenter().messages.at(0)));
        QCOMPARE(statusText(), QStringLiteral("未连上比赛服务器"));
        QTest::qWait(3500); // two more attempts, each refused again
        QCOMPARE(testing::presenter().messages.size(), 1);

        auto& f = form->form();
        f.Edit1->setText(QStringLiteral("张三"));
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        for (int second = 0; form->Timer1->isActive() && second < 100; ++second) {
            QTimerEvent event(form->Timer1->timerId());
            QCoreApplication::sendEvent(form->Timer1, &event);
        }
        QCOMPARE(testing::presenter().messages.last(), QStringLiteral("已经按设定时间测试完毕"));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("待上传 1 (未连上比赛服务器)"),
                                  15000);
        // Shown whole: the corner grows with its text, beside the menus, inside the window.
        const auto* label = form->findChild<QLabel*>(QStringLiteral("HallStatus"));
        QTRY_VERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(label->geometry().right() < form->menuBar()->width());
        QVERIFY(label->toolTip().contains(QStringLiteral("连不上比赛服务器")));
        // A narrow window: the corner is shortened, never laid over the menus.
        form->resize(300, form->height());
        QTRY_VERIFY(statusText().endsWith(QChar(0x2026)));
        QVERIFY(label->x() >=
                form->menuBar()->actionGeometry(form->menuBar()->actions().last()).right());
        QCOMPARE(testing::presenter().messages.size(), 2);
        QCOMPARE(store::readHistory(folder->path("History.db")).size(), 1u);
        QVERIFY(!folder->read("Note.ini").isEmpty());
    }

private:
    void open()
    {
        form = std::make_unique<testing::MainForm>(folder->folder(), &clock);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    QString statusText() const
    {
        const auto* label = form->findChild<QLabel*>(QStringLiteral("HallStatus"));
        return label ? label->text() : QString();
    }

    std::unique_ptr<testing::ProgramFolder> folder;
    testing::FixedClock clock;
    std::unique_ptr<ui::TMainForm> form;
};

QUARVEL_WINDOW_TEST_MAIN(HallLinkTest)
#include "hall_link_test.moc"
