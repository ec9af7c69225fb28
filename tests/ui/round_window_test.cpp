// The board's contest rounds through their widgets, on a hall of the test's own: the new round's
// dialog, the rounds' panel, the live race view, and the board narrowed to a round and exported.
#include "board/board_table.h"
#include "board/window/board_model.h"
#include "board/window/board_window.h"
#include "board/window/new_round_dialog.h"
#include "board/window/race_model.h"
#include "board/window/race_view.h"
#include "board/window/round_service.h"
#include "board/window/round_worker.h"
#include "board/window/rounds_panel.h"
#include "core/ansi_text.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "core/text_file.h"
#include "hall/hall_listener.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <mutex>
#include <stdexcept>

using namespace quarvel;

namespace {

/** The hall as the test sets it: what each call answers, and what was asked of it. */
struct FakeHall
{
    // Guards the fields below once a worker is running on the hall. Tests fill them directly while
    // preparing, and afterwards take the lock or go through `with`.
    std::mutex mutex;
    std::vector<hall::ContestRound> rounds;
    std::vector<hall::RosterEntry> roster;
    std::vector<hall::SeatProgress> progress;
    std::map<std::string, std::string> samples; ///< each round's sample file, by its id
    std::string failure;                        ///< when set, every call fails with it
    std::int64_t offsetMs = 0;
    // What was asked.
    std::vector<hall::RoundPlan> created;
    std::vector<std::string> rosters;
    std::vector<std::string> ended;
    std::vector<std::pair<std::string, int>> extended;
    int progressReads = 0;
    std::vector<std::optional<std::int64_t>> logsAsked; ///< each progress read's logsAfterMs
    std::map<std::string, int> logsSent;                ///< how often each seat's log was sent
    int sampleReads = 0;

    /** What `read` gives, under the lock: the worker's thread writes meanwhile. */
    template <class Read> auto with(Read read)
    {
        // The result is returned by value, so what a caller compares is a copy taken under the
        // lock, and the lock is free again while a QTRY macro waits for its next look.
        const std::lock_guard lock(mutex);
        return read();
    }
};

// Services made on one FakeHall share it, so what one of them creates another can read, and the
// test sees what was asked through any of them.
class FakeService : public board::RoundService
{
public:
    explicit FakeService(std::shared_ptr<FakeHall> hall) : m_hall(std::move(hall)) {}

    std::string createRound(hall::RoundPlan plan, const std::string& rosterCsv) override
    {
        // check() throws before this lock is taken, so a call that fails leaves no trace among the
        // things asked.
        const std::lock_guard lock(check());
        m_hall->created.push_back(plan);
        m_hall->rosters.push_back(rosterCsv);
        hall::ContestRound round;
        // The plan is already counted here, so the first round made is round-1. It goes in at the
        // front of the list, ahead of the rounds that were there.
        round.id = "round-" + std::to_string(m_hall->created.size());
        round.title = plan.title;
        round.minutes = plan.minutes;
        round.startsAtMs = plan.startsAtMs.value_or(1000);
        round.sampleSha256 = core::sha256Hex(plan.sampleBytes);
        m_hall->rounds.insert(m_hall->rounds.begin(), round);
        return round.id;
    }
    void endRound(const std::string& roundId) override
    {
        const std::lock_guard lock(check());
        // Only the request is kept. The round in the list gets no end, so a test sees what was
        // asked for and not its effect; extendRound does the same.
        m_hall->ended.push_back(roundId);
    }
    void extendRound(const std::string& roundId, int extraMinutes) override
    {
        const std::lock_guard lock(check());
        m_hall->extended.emplace_back(roundId, extraMinutes);
    }
    std::vector<hall::ContestRound> readRounds() override
    {
        const std::lock_guard lock(check());
        return m_hall->rounds;
    }
    // The id is not looked at: one roster serves whichever round is asked about.
    std::vector<hall::RosterEntry> readRoster(const std::string&) override
    {
        const std::lock_guard lock(check());
        return m_hall->roster;
    }
    /** As the server answers: a log only with a report later than `logsAfterMs`. */
    std::vector<hall::SeatProgress> readProgress(const std::string&,
                                                 std::optional<std::int64_t> logsAfterMs) override
    {
        const std::lock_guard lock(check());
        ++m_hall->progressReads;
        m_hall->logsAsked.push_back(logsAfterMs);
        // A copy is changed below, so a log left out of one answer is still there for the next.
        std::vector<hall::SeatProgress> progress = m_hall->progress;
        for (hall::SeatProgress& seat : progress) {
            // Without a limit no log is left out. A report stamped exactly at the limit counts as
            // known: a limit of 1'030'500 leaves out the log of a report of 1'030'500, while
            // 1'030'449 lets those of 1'030'450 and 1'030'500 through. The flag tells the reader
            // that the log was withheld and is not simply empty.
            seat.logLeftOut = logsAfterMs && seat.sentAtMs <= *logsAfterMs;
            if (seat.logLeftOut)
                seat.keystrokeLog.clear();
            else
                ++m_hall->logsSent[seat.seat];
        }
        return progress;
    }
    std::optional<std::string> readRoundSample(const std::string& roundId) override
    {
        const std::lock_guard lock(check());
        ++m_hall->sampleReads;
        const auto sample = m_hall->samples.find(roundId);
        return sample == m_hall->samples.end() ? std::nullopt : std::optional(sample->second);
    }
    std::int64_t clockOffsetMs() override
    {
        const std::lock_guard lock(check());
        return m_hall->offsetMs;
    }

private:
    // Locks, throws the failure if one is set, and unlocks before handing the mutex back. The
    // caller locks it again, and a std::mutex must not be locked twice by the same thread.
    std::mutex& check()
    {
        const std::lock_guard lock(m_hall->mutex);
        if (!m_hall->failure.empty())
            throw std::runtime_error(m_hall->failure);
        return m_hall->mutex;
    }
    std::shared_ptr<FakeHall> m_hall;
};

// Texts are bytes in the ANSI code page, where each Chinese character used here takes two. Scores
// and lengths count those bytes, so five right characters score 10.
core::AnsiString A(const char* utf8)
{
    return core::ansiFromUtf8(utf8);
}

const std::string kSampleFile = A("床前明月光，疑是地上霜。\n举头望明月，低头思故乡。\n");

hall::ContestRound roundOf(const std::string& id, const std::string& title, bool roster)
{
    hall::ContestRound round;
    round.id = id;
    round.title = title;
    round.minutes = 10;
    // The times in the tests are laid around this start: 1'030'500 is 30.5 s into the round, and
    // ten minutes end at 1'600'000.
    round.startsAtMs = 1'000'000;
    // The hash is of the file's bytes as they stand, while scoring uses the text that
    // textFromFileBytes makes of them.
    round.sampleSha256 = core::sha256Hex(kSampleFile);
    round.hasRoster = roster;
    return round;
}

/** A seat's result in a round, as the hall's listener hands it over: `score` bytes correct. */
hall::HallRow resultOf(const char* seat, const char* name, std::int64_t score, const char* roundId)
{
    hall::HallRow row;
    row.row.name = name;
    row.row.score = score;
    row.row.correct = score;
    row.row.minutes = 10;
    // The seat travels inside the source text, after the word for the hall and a space; a race
    // shows seat A05 for such a source.
    row.row.source = std::string("大厅 ") + seat;
    row.row.roundId = roundId;
    return row;
}

/** A typist's log and the progress a seat streams of it. */
struct Typing
{
    core::KeystrokeLog log;
    core::AnsiString text;
    std::int64_t at = 0;
    void type(const core::AnsiString& added)
    {
        at += 200;
        // Recorded before the text grows, because the place of the change is the old length: each
        // piece is an addition at the end. Two Chinese characters typed one by one get the times
        // 200 and 400 and the places 0 and 2.
        log.record(at, {text.size(), 0, added, core::EditRoute::Key});
        text += added;
    }
    // The figures are scored afresh from the text, so they agree with the log sent beside them.
    // The start and its lateness fit roundOf's start, 1'000'000 + 500. sentAtMs is the caller's
    // choice and has no tie to the times inside the log.
    hall::SeatProgress progress(const std::string& seat, std::int64_t sentAtMs) const
    {
        const core::Score score =
            core::scoreTyping(core::textFromFileBytes(kSampleFile).text, text);
        hall::SeatProgress p;
        p.seat = seat;
        p.startedAtMs = 1'000'500;
        p.latenessMs = 500;
        p.sentAtMs = sentAtMs;
        p.typedBytes = score.typed;
        p.correctBytes = score.correct;
        p.wrongBytes = score.wrong;
        p.keystrokeLog = log.bytes();
        return p;
    }
};

QString cell(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

/** The race model's row of a seat. */
int rowOf(const board::RaceModel& model, const QString& seat)
{
    // Looked up by seat, so a test need not know in which order the model puts its rows; -1 means
    // the seat has none.
    for (int r = 0; r < model.rowCount(); ++r)
        if (cell(model, r, board::RaceModel::kSeat) == seat)
            return r;
    return -1;
}

class RoundWindowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_files;
    // The file is closed by its destructor on the way out, so the bytes are written before the
    // caller hands the path on.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private slots:
    void init() { testing::presenter().clear(); }

    void theNewRoundsDialogReadsItsFilesAndRefusesWhatIsMissing()
    {
        const QString sample =
            write(QStringLiteral("范文.txt"), QByteArray::fromStdString(kSampleFile));
        const QString roster = write(QStringLiteral("名单.csv"), "座位,姓名,组别\nA01,张三,一班\n");
        const QString empty = write(QStringLiteral("empty.txt"), {});
        // One byte above the limit, the smallest size that has to be refused.
        const QString huge = write(QStringLiteral("huge.txt"),
                                   QByteArray(static_cast<int>(core::kLargestTextFile + 1), 'a'));
        board::NewRoundDialog dialog(60'000);
        struct Row
        {
            const char* name;
            QString title;
            QString sample;
            QString refusal; ///< empty: taken
        };
        // Each row spoils either the title or the sample and leaves the other usable, so the one
        // message can only be about what was spoiled.
        const Row rows[] = {
            {"robustness: no title", QString(), sample, QStringLiteral("请填写这一轮的标题")},
            {"robustness: no sample", QStringLiteral("初赛"), QString(),
             QStringLiteral("请选择范文文件")},
            {"robustness: a sample that is gone", QStringLiteral("初赛"),
             m_files.filePath(QStringLiteral("gone.txt")), QStringLiteral("无法读取范文文件")},
            {"robustness: an empty sample", QStringLiteral("初赛"), empty,
             QStringLiteral("没有文字")},
            {"boundary: a sample above the size the sample box takes", QStringLiteral("初赛"), huge,
             QStringLiteral("太大")},
        };
        for (const Row& row : rows) {
            // Cleared for each row, since the count of one message below is meant for this row
            // alone.
            testing::presenter().clear();
            dialog.title().setText(row.title);
            dialog.sampleFile().setText(row.sample);
            QVERIFY2(!dialog.round(), row.name);
            QCOMPARE(testing::presenter().messages.size(), 1);
            QVERIFY2(testing::presenter().messages[0].contains(row.refusal),
                     qPrintable(testing::presenter().messages[0]));
        }
        dialog.title().setText(QStringLiteral(" 初赛 第一轮 "));
        dialog.sampleFile().setText(sample);
        dialog.minutes().setValue(15);
        std::optional<board::NewRound> now = dialog.round();
        QVERIFY(now);
        QCOMPARE(now->plan.title, std::string("初赛 第一轮"));
        QCOMPARE(now->plan.sampleBytes, kSampleFile);
        QCOMPARE(now->plan.sampleName, std::string("范文.txt"));
        QCOMPARE(now->plan.minutes, 15);
        // The box for a set start is still unchecked, so no time goes into the plan; likewise no
        // roster file chosen means an empty CSV and not a refusal.
        QVERIFY(!now->plan.startsAtMs);
        QVERIFY(now->rosterCsv.empty());

        // A set start is told on the server's clock: this PC's time and the offset measured.
        dialog.startAt().setChecked(true);
        // This time on the PC's clock plus the 60'000 the dialog was made with gives the
        // 2'000'000'060'000 expected below.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(2'000'000'000'000);
        dialog.startTime().setDateTime(at);
        dialog.rosterFile().setText(roster);
        std::optional<board::NewRound> later = dialog.round();
        QVERIFY(later);
        QCOMPARE(later->plan.startsAtMs, std::optional<std::int64_t>(2'000'000'060'000));
        // The roster goes on as the file's text, heading line included; the dialog does not take
        // it apart.
        QCOMPARE(later->rosterCsv, std::string("座位,姓名,组别\nA01,张三,一班\n"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.accepted().plan.title, std::string("初赛 第一轮"));
    }

    void theRoundsPanelListsCreatesEndsAndExtendsOnTheWorker()
    {
        auto hall = std::make_shared<FakeHall>();
        hall->rounds = {roundOf("r2", "复赛", false), roundOf("r1", "初赛", true)};
        // The panel is given the worker by reference, so the worker is declared first and
        // destroyed last. Its answers come from another thread, which is why the checks on them
        // wait.
        board::RoundWorker worker(std::make_unique<FakeService>(hall));
        board::RoundsPanel panel(worker);
        panel.localClock = [] { return std::int64_t{1'000'000 + 60'000}; };
        QTRY_COMPARE(panel.list().rowCount(), 2);
        // The first list may have been drawn before localClock was replaced, and by the real clock
        // these rounds of 1970 are long over. Reading the list again puts the states on the test's
        // clock, one minute into both rounds.
        panel.refreshRounds();
        QTRY_COMPARE(worker.pending(), 0);
        QCOMPARE(cell(panel.list(), 0, 0), QStringLiteral("复赛"));
        QCOMPARE(cell(panel.list(), 0, 3), QStringLiteral("进行中"));
        QCOMPARE(cell(panel.list(), 1, 4), QStringLiteral("有"));

        // Nothing chosen: said, nothing asked.
        panel.endChosen();
        QCOMPARE(testing::presenter().messages, QStringList{QStringLiteral("请先选择一轮")});

        panel.choose(1);
        // The presenter answers a question with the number of a button: 1 calls the ending off, 0
        // goes through with it. The hall is looked at only after both calls, so a single r1 in
        // `ended` shows that the cancelled one asked nothing of it.
        testing::presenter().answers = {1}; // 取消
        panel.endChosen();
        testing::presenter().answers = {0}; // 结束
        panel.endChosen();
        QTRY_COMPARE(hall->with([&] { return hall->ended; }), std::vector<std::string>{"r1"});
        QVERIFY(testing::presenter().questions.last().contains(QStringLiteral("初赛")));
        testing::presenter().answers = {0};
        panel.extendChosen(5);
        QTRY_COMPARE(hall->with([&] { return hall->extended.size(); }), std::size_t{1});
        QCOMPARE(hall->with([&] { return hall->extended[0]; }),
                 (std::pair<std::string, int>{"r1", 5}));
        QCOMPARE(panel.chosen()->id, std::string("r1")); // still chosen after the list again

        QSignalSpy created(&panel, &board::RoundsPanel::roundCreated);
        board::NewRound round;
        round.plan.title = "决赛";
        round.plan.sampleBytes = kSampleFile;
        round.plan.minutes = 5;
        round.rosterCsv = "A01,张三\n";
        panel.create(round);
        QTRY_COMPARE(created.size(), 1);
        // The signal brings the sample file's bytes as its second argument, so whoever listens has
        // the text without reading it back from the server.
        QCOMPARE(created[0][1].value<std::string>(), kSampleFile);
        QCOMPARE(hall->with([&] { return hall->rosters; }), std::vector<std::string>{"A01,张三\n"});
        QTRY_COMPARE(panel.list().rowCount(), 3);

        // The server's refusal, in its own words, in a message box.
        testing::presenter().clear();
        // Set under the lock, as the worker may be calling the hall just then. From here on each
        // call throws this text, and the panel puts its own words in front of it.
        hall->with([&] { return hall->failure = "这一轮已经结束"; });
        testing::presenter().answers = {0};
        panel.extendChosen(5);
        QTRY_COMPARE(testing::presenter().messages.size(), 1);
        QCOMPARE(testing::presenter().messages[0],
                 QStringLiteral("无法延长这一轮: 这一轮已经结束"));
    }

    void theRoundsPanelFollowsTheRoundsStatesByItself()
    {
        auto hall = std::make_shared<FakeHall>();
        hall::ContestRound cancelled = roundOf("r3", "预赛", false);
        cancelled.endedAtMs = cancelled.startsAtMs - 30'000; // ended before its start
        hall::ContestRound ending = roundOf("r2", "复赛", false);
        ending.endedAtMs = ending.startsAtMs + 90'000;
        hall->rounds = {roundOf("r1", "初赛", false), ending, cancelled};
        board::RoundWorker worker(std::make_unique<FakeService>(hall));
        board::RoundsPanel panel(worker);
        // Five seconds before the start. The second round already has its end set and still shows
        // 未开始: the state comes from comparing the clock with start and end, not from an end being
        // there. An end that lies before the start is told at once, as 已取消.
        std::int64_t now = 1'000'000 - 5000;
        panel.localClock = [&now] { return now; };
        QTRY_COMPARE(panel.list().rowCount(), 3);
        panel.showStatesNow();
        QCOMPARE(cell(panel.list(), 0, 3), QStringLiteral("未开始"));
        QCOMPARE(cell(panel.list(), 1, 3), QStringLiteral("未开始"));
        QCOMPARE(cell(panel.list(), 2, 3), QStringLiteral("已取消")); // as `round list` says
        auto* states = panel.findChild<QTimer*>(QStringLiteral("roundStates"));
        QVERIFY(states && states->isActive());
        QVERIFY(panel.findChild<QTimer*>(QStringLiteral("roundList"))->isActive());
        // The start comes, then the early end, without 刷新.
        now = 1'000'000 + 1000;
        // Nothing is called after `now` has moved, so the new state must come from the panel's own
        // timer. At 91 s the second round is past its end at 90 s, while the first has most of its
        // ten minutes left.
        QTRY_COMPARE(cell(panel.list(), 0, 3), QStringLiteral("进行中"));
        QCOMPARE(cell(panel.list(), 1, 3), QStringLiteral("进行中"));
        now = 1'000'000 + 91'000;
        QTRY_COMPARE(cell(panel.list(), 1, 3), QStringLiteral("提前结束"));
        QCOMPARE(cell(panel.list(), 0, 3), QStringLiteral("进行中"));
        QCOMPARE(cell(panel.list(), 2, 3), QStringLiteral("已取消"));
    }

    void theRaceShowsEverySeatAsItsProgressStreamsIn()
    {
        auto hall = std::make_shared<FakeHall>();
        hall->roster = {{"A01", "张三", "一班"}, {"A02", "李四", "二班"}, {"A03", "王五", "一班"}};
        Typing fast;
        for (const char* c : {"床", "前", "明", "月", "光"})
            fast.type(A(c));
        Typing slow;
        slow.type(A("床"));
        slow.type("x");
        // A01 has five right characters, 10 bytes; A03 has one right character and one wrong byte.
        // A02 is in the roster but sends nothing, and so stands for a seat that has yet to start.
        hall->progress = {fast.progress("A01", 1'030'500), slow.progress("A03", 1'030'500)};
        const auto sample =
            std::make_shared<const core::AnsiString>(core::textFromFileBytes(kSampleFile).text);
        auto streamed = std::make_shared<board::StreamedProgress>();
        std::int64_t now = 1'031'000;
        auto* race = new board::RaceView(roundOf("r1", "初赛 第一轮", true),
                                         std::make_unique<FakeService>(hall), sample, streamed);
        race->setLocalClock([&now] { return now; });
        board::RaceModel& model = race->model();
        QTRY_COMPARE(model.rowCount(), 3);
        QTRY_COMPARE(cell(model, rowOf(model, "A01"), board::RaceModel::kScore),
                     QStringLiteral("10"));
        race->tick();
        // Looked up once and used to the end of the test, through a new report and a result. The
        // numbers hold only while the model leaves its rows where they are.
        const int a1 = rowOf(model, "A01");
        const int a2 = rowOf(model, "A02");
        const int a3 = rowOf(model, "A03");
        QCOMPARE(cell(model, a1, board::RaceModel::kName), QStringLiteral("张三"));
        QCOMPARE(cell(model, a1, board::RaceModel::kPlace), QStringLiteral("1"));
        QCOMPARE(cell(model, a3, board::RaceModel::kPlace), QStringLiteral("2"));
        QCOMPARE(cell(model, a3, board::RaceModel::kGroupPlace), QStringLiteral("2"));
        // The 30 s run from the seat's start at 1'000'500 to its report at 1'030'500. Measured up
        // to the clock's 1'031'000 instead, the same five characters would show 9.8.
        QCOMPARE(cell(model, a1, board::RaceModel::kSpeed), QStringLiteral("10.0")); // 5 in 30 s
        QCOMPARE(cell(model, a3, board::RaceModel::kScore), QStringLiteral("-2"));   // 3 − 5
        QCOMPARE(cell(model, a1, board::RaceModel::kLateness), QStringLiteral("0.5"));
        QCOMPARE(cell(model, a1, board::RaceModel::kMark), QStringLiteral("进行中"));
        QCOMPARE(cell(model, a2, board::RaceModel::kMark), QStringLiteral("未开始"));
        QCOMPARE(cell(model, a2, board::RaceModel::kPlace), QString());
        const double share =
            model
                .data(model.index(a1, board::RaceModel::kProgress), board::RaceModel::kFractionRole)
                .toDouble();
        QCOMPARE(share, 10.0 / static_cast<double>(sample->size()));
        QVERIFY(streamed->latest("r1", "A01"));
        QCOMPARE(streamed->latest("r1", "A01")->keystrokeLog, fast.log.bytes());
        // The first 24 characters hold the counts 2, 0 and 1 and the space after them; the count
        // of silent seats lies beyond and is not compared.
        QCOMPARE(race->summaryText().left(24),
                 QStringLiteral("进行中 2    已完成 0    未开始 1    失去联系 0").left(24));
        // The round ends at 1'000'000 + 600'000, and from 1'031'000 that leaves 569 s, which is
        // 9:29.
        QCOMPARE(race->countdownText(), QStringLiteral("剩余 09:29"));

        // A new report repaints its own row: the table is never made again.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        fast.type(A("，"));
        {
            const std::lock_guard lock(hall->mutex);
            hall->progress[0] = fast.progress("A01", 1'032'500);
        }
        // Counted after the report was replaced, so a higher count means a read that has seen the
        // new one: the hall counts a read and copies its progress under the same lock.
        const int reads = hall->with([&] { return hall->progressReads; });
        QTRY_VERIFY(hall->with([&] { return hall->progressReads; }) > reads);
        race->tick();
        QTRY_COMPARE(cell(model, a1, board::RaceModel::kScore), QStringLiteral("12"));
        QCOMPARE(resets.size(), 0);
        for (const QList<QVariant>& change : changes) {
            const auto from = change[0].toModelIndex();
            const auto to = change[1].toModelIndex();
            // A change may run along one row or down one column, but a block of several rows and
            // columns would mean that most of the table was painted again for one report.
            QVERIFY(from.row() == to.row() || from.column() == to.column());
        }

        // Three periods without a report: gone silent. Its result: finished.
        now = 1'032'500 + board::kSilentAfterMs + 1;
        // A01's last report was at 1'032'500 and A03's came earlier, so both are past the limit.
        // No tick and no event comes between the new time and this check, so the mark is worked
        // out from the clock as the cell is read.
        QCOMPARE(cell(model, a3, board::RaceModel::kMark), QStringLiteral("失去联系"));
        core::ReportedTest result;
        result.name = "张三";
        result.score = 40;
        result.correct = 40;
        result.speed = 2.0;
        // The result wins over the stream: the seat is finished although it too has been silent
        // for longer than allowed, and 40 takes the place of the streamed 12.
        race->takeResult("A01", result);
        QCOMPARE(cell(model, a1, board::RaceModel::kMark), QStringLiteral("已完成"));
        QCOMPARE(cell(model, a1, board::RaceModel::kScore), QStringLiteral("40"));

        // The round extended, then ended early.
        hall::ContestRound longer = roundOf("r1", "初赛 第一轮", true);
        longer.minutes = 20;
        race->takeRound(longer);
        // `now` was set from kSilentAfterMs, so this text depends on that constant: the longer
        // round ends at 2'200'000, and another limit would change what is left.
        QCOMPARE(race->countdownText(), QStringLiteral("剩余 19:22"));
        longer.endedAtMs = now - 1;
        race->takeRound(longer);
        QCOMPARE(race->countdownText(), QStringLiteral("已提前结束"));
        delete race;
    }

    void aRaceWithoutARosterNamesEachSeatAsItsStartDid()
    {
        auto hall = std::make_shared<FakeHall>();
        Typing typing;
        typing.type(A("床"));
        hall::SeatProgress named = typing.progress("B07", 1'030'500);
        // The name comes with the progress, as a round without a roster has no list to take it
        // from. B08 sends none, and its cell stays empty instead of borrowing the seat's id.
        named.name = "赵六";
        hall->progress = {named, typing.progress("B08", 1'030'500)};
        const auto sample =
            std::make_shared<const core::AnsiString>(core::textFromFileBytes(kSampleFile).text);
        auto* race =
            new board::RaceView(roundOf("r2", "公开赛", false), std::make_unique<FakeService>(hall),
                                sample, std::make_shared<board::StreamedProgress>());
        board::RaceModel& model = race->model();
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(cell(model, rowOf(model, "B07"), board::RaceModel::kName), QStringLiteral("赵六"));
        QCOMPARE(cell(model, rowOf(model, "B08"), board::RaceModel::kName), QString());
        delete race;
    }

    void theRaceReadsAgainOnlyTheLogsThatHaveMoved()
    {
        auto hall = std::make_shared<FakeHall>();
        hall->roster = {{"A01", "张三", "一班"}, {"A03", "王五", "一班"}};
        Typing done;
        for (const char* c : {"床", "前", "明"})
            done.type(A(c));
        Typing typing;
        typing.type(A("床"));
        // The later stamp, 1'030'500, becomes the limit of the reads that follow. A03's report is
        // older, which leaves room for its next one, 1'030'450, to be new and still lie below that
        // limit.
        hall->progress = {done.progress("A01", 1'030'500), typing.progress("A03", 1'030'400)};
        const auto sample =
            std::make_shared<const core::AnsiString>(core::textFromFileBytes(kSampleFile).text);
        auto* race = new board::RaceView(roundOf("r1", "初赛 第一轮", true),
                                         std::make_unique<FakeService>(hall), sample,
                                         std::make_shared<board::StreamedProgress>());
        race->setLocalClock([] { return std::int64_t{1'031'000}; });
        board::RaceModel& model = race->model();
        const auto scoreOf = [&](const char* seat) {
            return cell(model, rowOf(model, seat), board::RaceModel::kScore);
        };
        const auto reads = [&] { return hall->with([&] { return hall->progressReads; }); };
        QTRY_COMPARE(scoreOf("A03"), QStringLiteral("2"));

        // A report stamped before the latest one read but committed after it: its log is left
        // out of the next read, and the read after that reaches back for it.
        typing.type(A("前"));
        {
            const std::lock_guard lock(hall->mutex);
            hall->progress[1] = typing.progress("A03", 1'030'450);
        }
        // The comma makes each poll tick the view before looking at the score, so the reads follow
        // the polling and not only the view's own timer.
        QTRY_COMPARE((race->tick(), scoreOf("A03")), QStringLiteral("4"));
        const int readsThen = reads();
        // Two more reads after the score arrived are needed to show that the limit goes back to
        // 1'030'500 and stays there.
        QTRY_VERIFY((race->tick(), reads() >= readsThen + 2));
        QCOMPARE(scoreOf("A01"), QStringLiteral("6"));
        const auto asked = hall->with([&] { return hall->logsAsked; });
        QCOMPARE(asked.front(), std::optional<std::int64_t>());
        // One below the late report's stamp, since a log is sent only for a stamp above the limit.
        // It also brings A01's log a second time, so it may be asked for just once; repeated, it
        // would fetch both logs again with each read.
        const auto back = std::find(asked.begin(), asked.end(), 1'030'449);
        QCOMPARE(std::count(asked.begin(), asked.end(), 1'030'449), 1);
        // The first read is left out of this check: nothing is known at that point, so it carries
        // no limit.
        QVERIFY(std::all_of(asked.begin() + 1, asked.end(), [](const auto& after) {
            return after == 1'030'500 || after == 1'030'449;
        }));
        QVERIFY(back != asked.end() && std::count(back, asked.end(), 1'030'500) >= 2);
        // A01's log came with the first read and the one that reached back, A03's with each of
        // its reports; none came again.
        QCOMPARE(hall->with([&] { return hall->logsSent; }),
                 (std::map<std::string, int>{{"A01", 2}, {"A03", 2}}));
        delete race;
    }

    void theRaceGoesFullScreenInLargeType()
    {
        auto hall = std::make_shared<FakeHall>();
        // Neither a sample nor a store for the streamed progress is given, and the view has to do
        // without both, leaving empty what it cannot work out.
        auto* race = new board::RaceView(roundOf("r2", "复赛", false),
                                         std::make_unique<FakeService>(hall), nullptr, nullptr);
        race->show();
        // Taken before the switch, both to measure the large type against and to compare with once
        // the view is back on the desk.
        const qreal desk = race->table().font().pointSizeF();
        QPushButton* button = nullptr;
        for (QPushButton* b : race->findChildren<QPushButton*>())
            if (b->text().startsWith(QStringLiteral("全屏")))
                button = b;
        QVERIFY(button);
        button->click();
        QVERIFY(race->isProjecting());
        QVERIFY(race->isFullScreen());
        QVERIFY(race->table().font().pointSizeF() > desk * 2);
        race->toggleFullScreen(); // F11's
        QVERIFY(!race->isProjecting());
        QCOMPARE(race->table().font().pointSizeF(), desk);
        // Without a roster a seat joins with its first report.
        QCOMPARE(race->model().rowCount(), 0);
        Typing t;
        t.type(A("床"));
        {
            const std::lock_guard lock(hall->mutex);
            hall->progress = {t.progress("B07", 1'000'900)};
        }
        race->tick();
        QTRY_COMPARE(race->model().rowCount(), 1);
        QCOMPARE(cell(race->model(), 0, board::RaceModel::kSpeed), QString()); // no sample here
        delete race;
    }

    void theBoardNarrowedToARoundAndItsGroupExportsWithItsTitle()
    {
        auto hall = std::make_shared<FakeHall>();
        hall->rounds = {roundOf("r1", "初赛 第一轮", true), roundOf("r0", "练习", false)};
        hall->roster = {{"A01", "张三", "一班"}, {"A02", "李四", "二班"}, {"A03", "王五", "一班"}};
        board::BoardWindow window;
        QVERIFY(window.roundChoice().isHidden());
        // The window is handed a function that makes services, so it can have more than one on the
        // same hall. Before this it knows of no rounds, and the box to choose one is hidden.
        window.setRoundServices([hall] { return std::make_unique<FakeService>(hall); });
        QVERIFY(!window.roundChoice().isHidden());
        // The two rounds and, ahead of them, the entry that stands for all rounds.
        QTRY_COMPARE(window.roundChoice().count(), 3);
        QCOMPARE(window.roundChoice().itemText(1), QStringLiteral("初赛 第一轮"));
        window.addRoundSample(kSampleFile);

        // The progress streamed by A02, which its final log does not go on from.
        Typing a2;
        a2.type(A("床"));
        board::SeatReport streamed;
        streamed.seat = "A02";
        streamed.sentAtMs = 1'002'000;
        streamed.typedBytes = 2;
        streamed.correctBytes = 2;
        streamed.keystrokeLog = a2.log.bytes();
        window.streamedProgress().keep("r1", streamed);

        hall::HallUpdate update;
        // The row is added at the end of the update, so whatever is set through rows.back()
        // afterwards belongs to the line just added. Moving one of these calls would give a log to
        // another typist.
        const auto line = [&](const char* seat, const char* name, std::int64_t score,
                              const char* round) {
            hall::HallRow row;
            row.row.name = name;
            row.row.score = score;
            row.row.correct = score;
            row.row.minutes = 10;
            row.row.finishedUtc = "2026-12-17T08:00:00.000Z";
            row.row.source = std::string("大厅 ") + seat;
            row.row.roundId = round;
            update.rows.push_back(row);
        };
        line("A01", "张三", 300, "r1");
        line("A03", "王五", 200, "r1");
        // No race view streamed A03's progress here: the server's latest is read for it.
        Typing a3;
        a3.type(A("床"));
        a3.type(A("前"));
        {
            const std::lock_guard lock(hall->mutex);
            hall->progress = {a3.progress("A03", 1'003'000)};
        }
        Typing a3Final;
        a3Final.type(A("床"));
        // This log stops after 床, while the progress on the server already has 床前. A final log
        // must contain what was streamed before it, so the line is flagged.
        update.rows.back().row.keystrokeLog = a3Final.log.bytes();
        update.rows.back().row.id = "test-a3";
        line("A09", "赵六", 900, "r0");
        line("A02", "李四", 250, "r1");
        Typing other;
        other.type(A("举"));
        update.rows.back().row.keystrokeLog = other.log.bytes();
        // The hash lets the line be replayed against the sample added above, where 举 stands in the
        // place of 床 and earns nothing. That is why 李四 ends up behind 王五's 200 in spite of a
        // recorded 250.
        update.rows.back().row.sampleSha256 = core::sha256Hex(kSampleFile);
        window.takeHallUpdate(update);
        QCOMPARE(window.model().rowCount(), 4);

        // Found by name, since replaying a log or choosing a round may move a line to another row.
        const auto flagsOf = [&](const QString& name) {
            for (int r = 0; r < window.model().rowCount(); ++r)
                if (cell(window.model(), r, board::kNameColumn) == name)
                    return cell(window.model(), r, board::kFlagsColumn);
            return QString();
        };
        // The server's progress is read on another thread, so the flag comes later than the line.
        // It is awaited before the first export, which could otherwise differ from the one
        // compared with it at the end.
        QTRY_VERIFY(flagsOf(QStringLiteral("王五")).contains(QStringLiteral("与进度不符")));

        // A plain export before any round is chosen: the file as it always was.
        QTemporaryDir out;
        QVERIFY(window.exportTo(out.filePath(QStringLiteral("plain.csv"))));

        window.chooseRound("r1");
        // The groups are those of the round's roster, which has to be read from the hall before
        // the box can be shown. The line of r0 drops out, leaving three of the four.
        QTRY_VERIFY(!window.groupChoice().isHidden());
        QCOMPARE(window.model().rowCount(), 3);
        QStringList names;
        for (int r = 0; r < window.model().rowCount(); ++r)
            names << cell(window.model(), r, board::kNameColumn);
        // 李四's log is no typing of the recorded score: the line ranks by its replay's.
        QCOMPARE(names, (QStringList{QStringLiteral("张三"), QStringLiteral("王五"),
                                     QStringLiteral("李四")}));
        QVERIFY2(
            cell(window.model(), 2, board::kFlagsColumn).contains(QStringLiteral("与进度不符")),
            qPrintable(cell(window.model(), 2, board::kFlagsColumn)));
        QVERIFY(
            !cell(window.model(), 0, board::kFlagsColumn).contains(QStringLiteral("与进度不符")));
        QTRY_VERIFY2(
            cell(window.model(), 1, board::kFlagsColumn).contains(QStringLiteral("与进度不符")),
            qPrintable(cell(window.model(), 1, board::kFlagsColumn)));

        window.groupChoice().setCurrentIndex(window.groupChoice().findText(QStringLiteral("一班")));
        QCOMPARE(window.model().rowCount(), 2);
        QCOMPARE(window.roundExportTitle(), std::string("初赛 第一轮 - 一班"));
        for (const char* file : {"round.csv", "round.xlsx", "round.pdf"})
            QVERIFY(window.exportTo(out.filePath(QString::fromLatin1(file))));
        QVERIFY(window.exportTo(out.filePath(QStringLiteral("round-gbk.csv")), true));

        // Only /usr/bin is searched, so another python3 on the path is not picked up. If a tool is
        // missing, QSKIP leaves the test at that point, and the comparison of the two plain
        // exports is not made either.
        const QString python =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {"/usr/bin"});
        if (python.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Debian's python3 or pdftotext missing: the exports are not read back");
        QProcess readback;
        // The script gets the folder, the title and the names in the order of their places. Its
        // exit code is the verdict, and what it writes to standard error becomes the failure's
        // message.
        readback.start(python, {QStringLiteral(QUARVEL_ROUND_READBACK), out.path(),
                                QStringLiteral("初赛 第一轮 - 一班"), QStringLiteral("张三,王五")});
        QVERIFY(readback.waitForFinished(60000));
        QVERIFY2(readback.exitCode() == 0, readback.readAllStandardError().constData());

        // Back to every round: the board and its exports as they were.
        window.chooseRound({});
        QCOMPARE(window.model().rowCount(), 4);
        QVERIFY(window.groupChoice().isHidden());
        QVERIFY(window.exportTo(out.filePath(QStringLiteral("plain-again.csv"))));
        QFile before(out.filePath(QStringLiteral("plain.csv")));
        QFile after(out.filePath(QStringLiteral("plain-again.csv")));
        QVERIFY(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
        // Compared byte for byte: having chosen a round and a group must leave nothing behind in
        // the board's plain export.
        QCOMPARE(after.readAll(), before.readAll());
    }

    void aBoardStartedAfterARoundWasMadeChecksItsLinesWithTheTextFromTheServer()
    {
        auto hall = std::make_shared<FakeHall>();
        hall->rounds = {roundOf("r1", "初赛", false)};
        board::BoardWindow window;
        hall::HallUpdate update;
        // A score of 4 is what the two characters logged below earn at two bytes each, so the
        // replay can confirm it as soon as the text is there.
        update.rows.push_back(resultOf("A01", "张三", 4, "r1"));
        Typing typing;
        for (const char* c : {"床", "前"})
            typing.type(A(c));
        update.rows[0].row.keystrokeLog = typing.log.bytes();
        update.rows[0].row.sampleSha256 = core::sha256Hex(kSampleFile);
        window.takeHallUpdate(update);
        const auto verdict = [&] { return cell(window.model(), 0, board::kVerdictColumn); };
        QVERIFY2(verdict().contains(QStringLiteral("没有找到这篇范文")), qPrintable(verdict()));

        // The server has the round's text; a round whose text the server no longer has is
        // asked for once and leaves its lines as they were.
        hall->samples["r1"] = kSampleFile;
        window.setRoundServices([hall] { return std::make_unique<FakeService>(hall); });
        // No new update is taken here, so the line already on the board must be checked again when
        // the text arrives from the hall.
        QTRY_COMPARE(verdict(), QStringLiteral("已核对"));
        QCOMPARE(hall->with([&] { return hall->sampleReads; }), 1);
        hall->with([&] {
            hall->rounds.push_back(roundOf("r2", "复赛", false));
            // roundOf gives its rounds the same sample hash, and the text for that one is held by
            // now. A different hash, for a round without an entry in `samples`, makes the board
            // ask and get nothing.
            return hall->rounds.back().sampleSha256 = std::string(64, 'e');
        });
        board::RoundsPanel* panel = window.openRounds();
        QTRY_COMPARE(panel->list().rowCount(), 2);
        QTRY_COMPARE(hall->with([&] { return hall->sampleReads; }), 2);
        QCOMPARE(verdict(), QStringLiteral("已核对"));
    }

    void theBoardsPanelOpensARacesWindowWithTheResultsThatCame()
    {
        auto hall = std::make_shared<FakeHall>();
        hall->rounds = {roundOf("r1", "初赛", false)};
        board::BoardWindow window;
        QVERIFY(!window.openRounds()); // no hall: said, nothing opened
        QCOMPARE(testing::presenter().messages.size(), 1);
        window.setRoundServices([hall] { return std::make_unique<FakeService>(hall); });
        hall::HallUpdate update;
        update.rows.push_back(resultOf("A05", "张三", 120, "r1"));
        window.takeHallUpdate(update);

        board::RoundsPanel* panel = window.openRounds();
        QVERIFY(panel);
        QTRY_COMPARE(panel->list().rowCount(), 1);
        QCOMPARE(window.openRounds(), panel); // one panel, raised again
        panel->choose(0);
        // Raised by hand in place of a click. The board narrowing to the round shows that the
        // window listens to the panel it opened.
        emit panel->rankingAsked(*panel->chosen());
        QCOMPARE(window.roundChoice().currentText(), QStringLiteral("初赛"));
        QCOMPARE(window.model().rowCount(), 1);

        board::RaceView* race = window.openRace(*panel->chosen());
        QVERIFY(race);
        // The hall has no progress and the round no roster, so this row can only come from the
        // result the board took before the race was opened.
        QCOMPARE(race->model().rowCount(), 1);
        QCOMPARE(cell(race->model(), 0, board::RaceModel::kSeat), QStringLiteral("A05"));
        QCOMPARE(cell(race->model(), 0, board::RaceModel::kMark), QStringLiteral("已完成"));
        // A result that comes later finishes its seat in the open race at once.
        update.rows[0].row.source = "大厅 A06";
        update.rows[0].row.name = "李四";
        window.takeHallUpdate(update);
        // Checked without waiting: the board passes the result on to the open race within
        // takeHallUpdate itself, and not with the next read of the hall.
        QCOMPARE(race->model().rowCount(), 2);
        QCOMPARE(cell(race->model(), 1, board::RaceModel::kName), QStringLiteral("李四"));
        race->close();
    }
};

} // namespace

QUARVEL_WINDOW_TEST_MAIN(RoundWindowTest)
#include "round_window_test.moc"
