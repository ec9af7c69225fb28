// The typing window in a contest round, the hall's watcher stood in for: the countdown, the
// roster's name, 开始 refused over a round, the round's test from its start to its end.
#include "core/sha256.h"
#include "core/typing_test.h"
#include "store/history_reader.h"
#include "ui/Main/main_form.h"
#include "ui/Main/round_link.h"
#include "ui_main_form.h"
#include "window_fixture.h"

#include <QTimer>

#include <memory>
#include <thread>
#include <vector>

using namespace quarvel;

namespace {

/** What the window posted, kept in place of sending it. */
struct Posted
{
    std::vector<std::pair<std::string, std::int64_t>> starts;
    std::vector<std::pair<std::string, hall::SeatProgress>> progress;
};

class KeptPosts : public ui::RoundPosts
{
public:
    // Keeps a reference to the fixture's record, not a copy: the window's link takes ownership of
    // this object through setPosts, while the tests go on reading the record from outside.
    explicit KeptPosts(Posted& posted) : m_posted(posted) {}
    void postStart(const std::string& roundId, std::int64_t startedAtMs,
                   const std::string&) override
    {
        m_posted.starts.emplace_back(roundId, startedAtMs);
    }
    void postProgress(const std::string& roundId, hall::SeatProgress progress) override
    {
        m_posted.progress.emplace_back(roundId, std::move(progress));
    }

private:
    Posted& m_posted;
};

constexpr std::int64_t kNow = 1'797'411'600'000; // 2026-12-16T09:00:00Z on this PC's clock

// The start is set against the constant kNow, not the moving `now`, so a round built again later
// in a test keeps its start and advancing `now` brings it nearer. 90'000 is a minute and a half
// ahead, and a negative value is already past. `mine` is filled only with a roster.
hall::SeatRound seatRound(int minutes = 1, std::int64_t startsInMs = 90'000, bool roster = true)
{
    hall::SeatRound seat;
    seat.round.id = "round-1";
    seat.round.title = "冬季决赛";
    seat.round.sampleName = "决赛.txt";
    seat.round.minutes = minutes;
    seat.round.startsAtMs = kNow + startsInMs;
    seat.round.hasRoster = roster;
    if (roster)
        seat.mine = hall::RosterEntry{"A01", "张三", "一班"};
    return seat;
}

hall::RoundNews newsOf(const hall::SeatRound& seat, std::int64_t offsetMs = 0)
{
    hall::RoundNews news;
    news.round = seat;
    news.clock.offsetMs = offsetMs;
    return news;
}

} // namespace

class RoundLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        testing::presenter().clear();
        folder = std::make_unique<testing::ProgramFolder>();
        form = std::make_unique<testing::MainForm>(folder->folder());
        posted = Posted{};
        now = kNow;
        // The link reads `now` anew at each call, so a test moves time by changing that member.
        // Clock and posts are replaced before any news is given, so no round is handled with the
        // real ones.
        rounds().setSystemClock([this] { return now; });
        rounds().setPosts(std::make_unique<KeptPosts>(posted));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        // The window goes first: it was made on the folder's path, and its link holds a reference
        // to `posted`, which as a later member would otherwise be destroyed before it.
        form.reset();
        folder.reset();
    }

    void theCountdownIsShownAndFollowsTheServersClock()
    {
        rounds().news(newsOf(seatRound(10)));
        QCOMPARE(sampleBox(), QStringLiteral("比赛: 冬季决赛\n时长: 10 分钟\n距开始还有 01:30"));
        QVERIFY(rounds().countdownTimer().isActive());
        now += 1000;
        rounds().countdownTick();
        QVERIFY2(sampleBox().endsWith(QStringLiteral("距开始还有 01:29")), qPrintable(sampleBox()));
        // The server's clock is five seconds ahead of this PC's: the start is nearer.
        rounds().news(newsOf(seatRound(10), 5000));
        QVERIFY2(sampleBox().endsWith(QStringLiteral("距开始还有 01:24")), qPrintable(sampleBox()));
        now += 3600'000;
        // `now - kNow` makes up for the 3'601'000 ms already moved, so the start is exactly one
        // hour ahead and the countdown takes its form with hours. newsOf also puts the offset back
        // to 0.
        rounds().news(newsOf(seatRound(120, now - kNow + 3600'000)));
        QVERIFY2(sampleBox().endsWith(QStringLiteral("距开始还有 1:00:00")),
                 qPrintable(sampleBox()));
        QVERIFY(!form->typingTest().running());
    }

    void newsFromTheWatchersThreadReachesTheWindow()
    {
        // The thread has ended before the box is looked at, and QTRY_VERIFY then runs the window's
        // event loop, so news handed over as an event can arrive. The other tests call news
        // directly, on the window's own thread.
        std::thread watcher([this] { rounds().reportNews(newsOf(seatRound())); });
        watcher.join();
        QTRY_VERIFY(sampleBox().startsWith(QStringLiteral("比赛: 冬季决赛")));
    }

    void theRostersNameIsLockedInTheNameBox()
    {
        auto& f = form->form();
        f.Edit1->setText(QStringLiteral("李四"));
        rounds().news(newsOf(seatRound()));
        QCOMPARE(f.Edit1->text(), QStringLiteral("张三"));
        QVERIFY(f.Edit1->isReadOnly());
        QTest::keyClicks(f.Edit1, "x");
        QCOMPARE(f.Edit1->text(), QStringLiteral("张三"));
    }

    void withoutARosterTheNameBoxIsTheTypistsUntilTheStart()
    {
        auto& f = form->form();
        rounds().news(newsOf(seatRound(1, 90'000, false)));
        QVERIFY(!f.Edit1->isReadOnly());
        f.Edit1->setText(QStringLiteral("王五"));
        now += 90'000;
        rounds().start(startOf(seatRound(1, 0, false), 0));
        QVERIFY(form->typingTest().running());
        QCOMPARE(f.Edit1->text(), QStringLiteral("王五"));
        QVERIFY(f.Edit1->isReadOnly());
    }

    void startIsRefusedWhileARoundIsAnnounced()
    {
        auto& f = form->form();
        rounds().news(newsOf(seatRound()));
        // MaskEdit3 is filled and the roster gives a name, the same two things with which 开始 does
        // run a test once a round is withdrawn, further down. The announced round is what makes
        // the difference here.
        f.MaskEdit3->setText("3");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY(!form->typingTest().running());
        QCOMPARE(testing::presenter().messages.size(), 1);
        QVERIFY2(testing::presenter().messages.at(0).contains(QStringLiteral("不能开始个人测试")),
                 qPrintable(testing::presenter().messages.at(0)));
        QVERIFY(sampleBox().startsWith(QStringLiteral("比赛: 冬季决赛")));
    }

    void theStartRunsTheRoundsTestToItsRecord()
    {
        auto& f = form->form();
        f.MaskEdit1->setText("10");
        rounds().news(newsOf(seatRound(1)));
        now += 93'000;
        // The start was due at 90 s and the clock stands at 93 s, hence a lateness of 3000 ms. It
        // is recorded but takes nothing off the typing time: the test still has its 60 s.
        rounds().start(startOf(seatRound(1), 3000));

        QVERIFY(form->typingTest().running());
        QCOMPARE(sampleBox(), QStringLiteral("abc比赛"));
        QCOMPARE(f.MaskEdit1->text(), QStringLiteral("1"));
        QCOMPARE(form->typingTest().RemainingSeconds, 60);
        QCOMPARE(posted.starts.size(), std::size_t{1});
        QCOMPARE(posted.starts[0].first, std::string("round-1"));
        QCOMPARE(posted.starts[0].second, kNow + 93'000);
        QVERIFY(rounds().progressTimer().isActive());
        QCOMPARE(rounds().progressTimer().interval(), 2000);

        QTest::keyClicks(f.RichEdit2, "abx");
        QVERIFY2(posted.progress.empty(), "nothing is posted on a keystroke");
        // Called by hand in place of the progress timer's two-second beat. Of the bytes a, b and x
        // against the sample's a, b and c, two are right and one is wrong.
        rounds().sendProgress();
        QCOMPARE(posted.progress.size(), std::size_t{1});
        const hall::SeatProgress& progress = posted.progress[0].second;
        QCOMPARE(progress.typedBytes, 3);
        QCOMPARE(progress.correctBytes, 2);
        QCOMPARE(progress.wrongBytes, 1);
        QCOMPARE(progress.latenessMs, 3000);
        QCOMPARE(progress.startedAtMs, kNow + 93'000);
        QCOMPARE(progress.keystrokeLog, form->typingTest().keystrokeLog().bytes());
        QVERIFY(!progress.keystrokeLog.empty());

        tickUntilFinished();
        // The figures it ended with were posted just before the end.
        QCOMPARE(posted.progress.back().second.typedBytes, 3);
        QCOMPARE(testing::presenter().messages.last(), QStringLiteral("已经按设定时间测试完毕"));
        const QByteArray results = folder->read("Note.ini");
        QVERIFY2(results.startsWith(testing::ansiBytes(QStringLiteral("[成绩记录]\r\n张三="))) &&
                     results.endsWith(";2;1;1\r\n"),
                 results.constData());
        const auto rows = store::readHistory(folder->path("History.db"));
        QCOMPARE(rows.size(), std::size_t{1});
        QCOMPARE(rows[0].roundId, std::string("round-1"));
        QCOMPARE(rows[0].startLatenessMs, 3000);
        QCOMPARE(rows[0].sampleDigit, -1);
        QCOMPARE(rows[0].sampleSha256, core::sha256Hex(kSample));
        QCOMPARE(rows[0].name, std::string("张三"));
        // At rest as after any test, its minutes as before the round, and the round is not
        // announced again.
        QCOMPARE(f.MaskEdit1->text(), QStringLiteral("10"));
        QCOMPARE(sampleBox(), QStringLiteral("测试说明"));
        QCOMPARE(f.Edit1->text(), QString());
        QVERIFY(!f.Edit1->isReadOnly());
        rounds().news(newsOf(seatRound(1, 0)));
        QCOMPARE(sampleBox(), QStringLiteral("测试说明"));
        QVERIFY(!rounds().progressTimer().isActive());
    }

    void theRunningTestFollowsAnExtensionAndAnEarlyEnd()
    {
        rounds().start(startOf(seatRound(1, 0), 0));
        tick(30);
        hall::SeatRound longer = seatRound(3, 0);
        rounds().news(newsOf(longer));
        // 60 s less 30 ticks leaves 30, and two more minutes add 120, which makes 150. Only the
        // difference from the length last known counts, so the same news told twice adds nothing.
        QCOMPARE(form->typingTest().RemainingSeconds, 150);
        QCOMPARE(form->form().MaskEdit1->text(), QStringLiteral("3"));
        rounds().news(newsOf(longer)); // told again: no more time
        QCOMPARE(form->typingTest().RemainingSeconds, 150);

        tick(10);
        // Ticks count the test down but do not move `now`, so an end stamped with it is already
        // reached and the test stops as the news is taken.
        longer.round.endedAtMs = now;
        rounds().news(newsOf(longer));
        QVERIFY(!form->typingTest().running());
        QVERIFY(!form->Timer1->isActive());
        // The time did not run out: the round ended.
        QCOMPARE(testing::presenter().messages.last(),
                 QStringLiteral("比赛已提前结束, 测试到此为止"));
        QVERIFY(folder->read("Note.ini").endsWith(";3\r\n"));
        QCOMPARE(store::readHistory(folder->path("History.db")).at(0).minutes, 1);
        QCOMPARE(store::readHistory(folder->path("History.db")).at(0).roundId,
                 std::string("round-1"));
        QCOMPARE(sampleBox(), QStringLiteral("测试说明"));
    }

    void anEndAheadOnTheServersClockComesThen()
    {
        rounds().start(startOf(seatRound(5, 0), 0));
        hall::SeatRound ending = seatRound(5, 0);
        // The test's clock stands still here, so the end comes from real time passing while
        // QTRY_VERIFY runs the event loop. Five minutes of typing time could not run out within
        // that wait, so a stop is the round's end.
        ending.round.endedAtMs = now + 200;
        rounds().news(newsOf(ending));
        QVERIFY(form->typingTest().running());
        QTRY_VERIFY(!form->typingTest().running());
        QCOMPARE(store::readHistory(folder->path("History.db")).size(), std::size_t{1});
    }

    void aRoundNoLongerNamedBeforeItsEndStopsItsTest()
    {
        // Ended early while this PC could not hear of it: when it can again, the server names
        // no round, or the next one; its test stops then.
        for (const bool next : {false, true}) {
            hall::SeatRound typed = seatRound(5, 0);
            typed.round.id = next ? "round-2" : "round-1";
            rounds().start(startOf(typed, 0));
            QVERIFY(form->typingTest().running());
            tick(30);
            hall::RoundNews news;
            if (next) {
                news = newsOf(seatRound(5, 600'000));
                news.round->round.id = "round-3";
            }
            rounds().news(news);
            // The clock still reads kNow, inside the round's five minutes, so news that does not
            // name it means it was ended. In the test below the same empty news comes after the
            // round's length has run out, and there the typing goes on.
            QVERIFY(!form->typingTest().running());
        }
        QCOMPARE(store::readHistory(folder->path("History.db")).size(), std::size_t{2});
    }

    void aLateTestTypesOnPastItsRoundsEndAndWhileTheServerCannotBeAsked()
    {
        // Begun 50 s into a 1-minute round, it keeps its minute when the round, over by its
        // length, is named no more.
        now = kNow + 50'000;
        rounds().start(startOf(seatRound(1, -50'000), 50'000));
        now = kNow + 75'000;
        rounds().news(hall::RoundNews{});
        QVERIFY(form->typingTest().running());
        // A round still running while the server cannot be asked: the test goes on.
        form->typingTest().endRunningNow();
        hall::SeatRound running = seatRound(5, 0);
        running.round.id = "round-2";
        rounds().start(startOf(running, 0));
        QVERIFY(form->typingTest().running());
        hall::RoundNews unreachable;
        // Without `problem` this would equal the empty news, which stops the test of a round still
        // inside its length. The text marks a failure to ask, so the missing round says nothing.
        unreachable.problem = "未连上比赛服务器";
        rounds().news(unreachable);
        QVERIFY(form->typingTest().running());
    }

    void aRoundWithdrawnBeforeItsStartLeavesTheWindowAsItWas()
    {
        auto& f = form->form();
        rounds().news(newsOf(seatRound()));
        QVERIFY(f.Edit1->isReadOnly());
        rounds().news(hall::RoundNews{});
        QCOMPARE(sampleBox(), QStringLiteral("测试说明"));
        QCOMPARE(f.Edit1->text(), QString());
        QVERIFY(!f.Edit1->isReadOnly());
        QVERIFY(!rounds().countdownTimer().isActive());
        // 开始 is itself again.
        f.Edit1->setText(QStringLiteral("赵六"));
        f.MaskEdit3->setText("3");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY(form->typingTest().running());
        QCOMPARE(form->typingTest().roundId(), std::string());
    }

    void anEmptyNameIsAskedForAndTheRoundJoinedLate()
    {
        auto& f = form->form();
        rounds().news(newsOf(seatRound(1, 0, false)));
        // With no name to record, the start is held back rather than lost: once a name is there,
        // 开始 begins the round's own test, where it would otherwise refuse because of the round.
        rounds().start(startOf(seatRound(1, 0, false), 500));
        QVERIFY(!form->typingTest().running());
        QCOMPARE(testing::presenter().messages.last(),
                 QStringLiteral("请输入测试者姓名,以便记录分数"));
        QVERIFY2(sampleBox().endsWith(QStringLiteral("比赛已开始, 请输入姓名后按\"开始\"")),
                 qPrintable(sampleBox()));
        f.Edit1->setText(QStringLiteral("钱七"));
        now += 4000;
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY(form->typingTest().running());
        QCOMPARE(form->typingTest().RemainingSeconds, 60); // late, with the whole length
        QCOMPARE(posted.starts.at(0).second, kNow + 4000);
        tickUntilFinished();
        // The 500 ms handed over with the start and the 4000 ms that passed before 开始 was pressed
        // make 4500.
        QCOMPARE(store::readHistory(folder->path("History.db")).at(0).startLatenessMs, 4500);
    }

private:
    static inline const std::string kSample = "abc\xB1\xC8\xC8\xFC"; // "abc比赛" in code page 936

    hall::RoundStart startOf(const hall::SeatRound& seat, std::int64_t latenessMs) const
    {
        hall::RoundStart start;
        start.round = seat;
        start.sampleBytes = kSample;
        start.startedAtMs = now;
        start.latenessMs = latenessMs;
        return start;
    }
    ui::RoundLink& rounds() { return form->rounds(); }
    QString sampleBox() const { return form->form().RichEdit1->toPlainText(); }
    // Sends the window's timer its own event, so a second of typing time passes without waiting.
    // The timer is checked before each one, because the test may stop it midway; the loop then
    // ends early.
    void tick(int times)
    {
        for (int i = 0; i < times && form->Timer1->isActive(); ++i) {
            QTimerEvent event(form->Timer1->timerId());
            QCoreApplication::sendEvent(form->Timer1, &event);
        }
    }
    void tickUntilFinished()
    {
        // A ceiling far above the 60 ticks of a one-minute test, so that a timer which does not
        // stop cannot hang the run. The check after it tells which of the two ended the loop.
        tick(100000);
        QVERIFY(!form->Timer1->isActive());
    }

    std::unique_ptr<testing::ProgramFolder> folder;
    std::unique_ptr<testing::MainForm> form;
    Posted posted;
    std::int64_t now = kNow;
};

QUARVEL_WINDOW_TEST_MAIN(RoundLinkTest)
#include "round_link_test.moc"
