// The results board on a contest hall, against a real server: every row shown as it arrives,
// the seats that have sent nothing named, and what a server must not send made harmless.
#include "board/board_table.h"
#include "board/window/board_model.h"
#include "board/window/board_window.h"
#include "board/window/hall_round_service.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"
#include "hall/hall_sender.h"
#include "hall/pg_connection.h"
#include "store/history_store.h"
#include "tests/hall/hall_fixture.h"
#include "tests/ui/window_fixture.h"

#include <QComboBox>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

using namespace quarvel;

class HallBoardTest : public QObject
{
    Q_OBJECT

private slots:
    void aRoundServiceStoppedWhileTheServerHoldsItsCallGivesUpAtOnce()
    {
        // The rounds held by another login's lock: the board's read of them waits at the server,
        // as it waits for a server that hangs, until the board's worker stops it going.
        const std::string database = testing::freshHallDatabase();
        const auto pcs = testing::hallPcs(database, {"A01"}); // the hall set up
        hall::PgConnection holder(testing::cluster().admin(database));
        board::HallRoundService service(testing::cluster().admin(database));
        QVERIFY(service.readRounds().empty()); // connected, the schema checked
        holder.exec("BEGIN");
        holder.exec("LOCK TABLE quarvel_hall.rounds IN ACCESS EXCLUSIVE MODE");
        std::atomic<bool> ended = false;
        std::string failure;
        std::thread call([&] {
            try {
                service.readRounds();
            } catch (const hall::HallError& error) {
                failure = error.what();
            }
            ended = true;
        });
        const auto waiting = [&] {
            return holder
                       .exec("SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = "
                             "'quarvel_hall.rounds'::regclass")
                       .text(0, 0) == "1";
        };
        const bool held = QTest::qWaitFor(waiting, 10000);
        service.stop();
        // Given up with the lock still held: not the server's answer, nor its 15 s timeout.
        call.join();
        QVERIFY2(held, "the read never waited at the server");
        QVERIFY(ended);
        QVERIFY2(!failure.empty(), "the call went on after its stop");
        QVERIFY2(failure.find("没有回应") == std::string::npos, failure.c_str());
        QVERIFY_THROWS_EXCEPTION(hall::HallError, service.readRounds());
        holder.exec("ROLLBACK");
    }

    void aHallRowIsCheckedAsItComesAndAgainWithASamplesFolder()
    {
        // No server: the rows are handed to the window as the listener hands them.
        const std::string sampleFile = "abcdefghij\r\nklmnop";
        core::KeystrokeLog log;
        core::AnsiString typed;
        for (int i = 0; i < 8; ++i) {
            const core::AnsiString after = typed + (i == 5 ? 'x' : sampleFile[typed.size()]);
            log.record(300 * (i + 1), core::changeBetween(typed, after));
            typed = after;
        }
        const core::Score score = core::scoreTyping(sampleFile, typed);
        hall::HallRow honest;
        honest.row.name = "张三";
        honest.row.score = score.points();
        honest.row.correct = score.correct;
        honest.row.wrong = score.wrong;
        honest.row.minutes = 1;
        honest.row.finishedUtc = "2026-12-16T09:01:00.000Z";
        honest.row.arrivedUtc = "2026-12-16T09:01:01.000Z";
        honest.row.source = "大厅 A01";
        honest.row.sampleSha256 = core::sha256Hex(sampleFile);
        honest.row.keystrokeLog = log.bytes();
        hall::HallRow raised = honest;
        raised.row.name = "李四";
        raised.row.score = 999999; // inserted through a seat's login
        raised.row.source = "大厅 A02";
        hall::HallUpdate update;
        update.rows = {honest, raised};

        board::BoardWindow window;
        window.viewChoice().setCurrentIndex(2); // every test
        window.takeHallUpdate(update);
        QCOMPARE(window.model().rowCount(), 2);
        const auto verdicts = [&] {
            QStringList texts;
            for (int r = 0; r < window.model().rowCount(); ++r)
                texts << window.model()
                             .data(window.model().index(r, board::kVerdictColumn))
                             .toString();
            return texts;
        };
        for (const QString& verdict : verdicts())
            QVERIFY2(verdict.startsWith(QStringLiteral("无法核对: 没有找到这篇范文")),
                     qPrintable(verdict));

        testing::TempFolder samples;
        samples.write("比赛范文.txt", sampleFile);
        window.setSamplesFolder(samples.path(""));
        window.waitForReading();
        QVERIFY(window.notes().contains(QStringLiteral("1 篇范文")));
        // Ranked by what the log gives: the raised score is no longer first.
        QCOMPARE(verdicts()[0], QStringLiteral("已核对"));
        QVERIFY2(verdicts()[1].startsWith(
                     QStringLiteral("与记录不符: 得分 999999, 重算 %1").arg(score.points())),
                 qPrintable(verdicts()[1]));
        QCOMPARE(QString::fromStdString(window.model().line(1).name), QStringLiteral("李四"));
        QCOMPARE(window.model().line(1).score, score.points());
    }

    void newRowsAppearLiveAndSilentSeatsAreNamed()
    {
        const std::string database = testing::freshHallDatabase();
        const auto pcs = testing::hallPcs(database, {"A01", "A02", "A03"});
        store::HistoryStore(pcs[0]->history()).append(testing::finishedTest("张三"));
        hall::HallSender a01(pcs[0]->settings, pcs[0]->history(), [](const hall::HallStatus&) {});

        board::BoardWindow window;
        window.viewChoice().setCurrentIndex(2); // every test
        window.showHall(testing::cluster().admin(database));
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            window.notes().contains(QStringLiteral("尚未上传成绩的座位 (2): A02, A03")), 5000);
        QCOMPARE(QString::fromStdString(window.model().line(0).name), QStringLiteral("张三"));
        const QModelIndex source = window.model().index(0, 10);
        QVERIFY2(
            window.model().data(source).toString().startsWith(QStringLiteral("大厅 A01 (到达 ")),
            qPrintable(window.model().data(source).toString()));

        // A second seat's test: on the board a moment after the server takes it.
        store::HistoryStore(pcs[1]->history()).append(testing::finishedTest("李四"));
        QElapsedTimer sinceSent;
        sinceSent.start();
        hall::HallSender a02(pcs[1]->settings, pcs[1]->history(), [](const hall::HallStatus&) {});
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), 2, 20000);
        qInfo("the second seat's test on the board %lld ms after its sender started",
              static_cast<long long>(sinceSent.elapsed()));
        QTRY_VERIFY_WITH_TIMEOUT(
            window.notes().contains(QStringLiteral("尚未上传成绩的座位 (1): A03")), 5000);

        // The board's export takes the hall's rows like any other.
        testing::TempFolder out;
        QVERIFY(window.exportTo(QString::fromStdString(out.path("hall.csv"))));
        QVERIFY(QString::fromUtf8(out.read("hall.csv")).contains(QStringLiteral("李四")));
    }

    void whatAServerMustNotSendDoesNotUpsetTheBoard()
    {
        // A database that takes any bytes as text: a server can send names that are no UTF-8.
        hall::PgConnection admin(testing::cluster().admin());
        admin.exec("CREATE DATABASE anybytes ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'"
                   " TEMPLATE template0");
        testing::hallPcs("anybytes", {"B01"});
        hall::PgConnection server(testing::cluster().admin("anybytes"));
        // A server of no hall of ours: its table holds whatever it is given.
        server.exec("ALTER TABLE quarvel_hall.results DROP CONSTRAINT figures_agree,"
                    " DROP CONSTRAINT times_hold, DROP CONSTRAINT name_shows_as_itself,"
                    " DROP CONSTRAINT curve_fits_its_test");
        const std::string row =
            "INSERT INTO quarvel_hall.results (seat, id, name, started_utc, finished_utc, minutes,"
            " sample_digit, sample_sha256, typed_bytes, correct_bytes, wrong_bytes, score,"
            " chars_typed, chars_correct, speed, accuracy, host, typed_every_10s, status) VALUES"
            " ($1, gen_random_uuid(), $2, now(), now(), 1, NULL, '', 1, 1, 0, 1, 1, 1, $4, 1,"
            " 'h', $3, 'finished')";
        server.exec(row, hall::PgParams{"B01", std::string("\xFF\xFE bad"), "1,x,3", "1"});
        server.exec(row,
                    hall::PgParams{"B01", std::string(1000, 'a'), std::string(100000, '9'), "1"});
        server.exec(row, hall::PgParams{"B01", "no speed", "", "NaN"});
        server.exec(row, hall::PgParams{"no seat", "x", "", "1"});
        server.exec(row, hall::PgParams{"B01", "too fast", "", "1e300"});

        board::BoardWindow window;
        window.viewChoice().setCurrentIndex(2);
        window.showHall(testing::cluster().admin("anybytes"));
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), 2, 20000);
        // A name of bytes that are no UTF-8 is shown with replacement marks, a long one cut.
        QStringList names;
        for (int line = 0; line < window.model().rowCount(); ++line)
            names << QString::fromStdString(window.model().line(line).name);
        names.sort();
        QCOMPARE(names, (QStringList{QString(1000, QLatin1Char('a')),
                                     QStringLiteral("\uFFFD\uFFFD bad")}));
        // The rows with a speed that is no number or none a typist reaches, or a seat that is
        // none, are noted, not shown, each naming its seat and row.
        QTRY_COMPARE_WITH_TIMEOUT(window.notes().count(QStringLiteral("无法读取")), 3, 5000);
        QCOMPARE(window.notes().count(QStringLiteral("座位 B01 的一条成绩 (到达编号 ")), 2);
        // A row that comes later leaves the notes as they are.
        server.exec(row, hall::PgParams{"B01", "later", "", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(window.model().rowCount(), 3, 20000);
        QCOMPARE(window.notes().count(QStringLiteral("无法读取")), 3);
    }

    void aHallOfANewerProgramIsRefusedWithAMessage()
    {
        const std::string database = testing::freshHallDatabase();
        testing::hallPcs(database, {"C01"});
        hall::PgConnection(testing::cluster().admin(database))
            .exec("UPDATE quarvel_hall.schema_version SET version = 99");
        board::BoardWindow window;
        window.showHall(testing::cluster().admin(database));
        QTRY_VERIFY_WITH_TIMEOUT(window.notes().contains(QStringLiteral("更新版本")), 20000);
        QCOMPARE(window.model().rowCount(), 0);
    }
};

QUARVEL_WINDOW_TEST_MAIN(HallBoardTest)
#include "hall_board_test.moc"
