// The server as a witness of every test a hall's PC types, against the real server: a test
// streamed as it is typed is witnessed, one sent after is only received, and a seat forging
// progress through psql with its own login is refused or not counted.
#include "board/live_witness.h"
#include "core/keystroke_log.h"
#include "core/typed_change.h"
#include "hall/hall_listener.h"
#include "hall/hall_schema.h"
#include "hall/hall_sender.h"
#include "hall/live_witness_schema.h"
#include "hall/pg_connection.h"
#include "store/history_store.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/status_log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

using namespace quarvel;
using namespace quarvel::testing;
using hall::PgConnection;
using Clock = std::chrono::steady_clock;

namespace {

/** One byte every half second for the minute: the log of a steady typist. */
std::string steadyLog()
{
    core::KeystrokeLog log;
    std::string typed;
    for (int k = 1; k <= 120; ++k) {
        const std::string after = typed + 'a';
        log.record(500 * k, core::changeBetween(typed, after));
        typed = after;
    }
    return log.bytes();
}

/** The minute's test as the history keeps it, its figures those of steadyLog(). */
core::FinishedTest minuteTest(const std::string& name)
{
    core::FinishedTest t = finishedTest(name);
    t.minutes = 1;
    t.typedBytes = t.correctBytes = t.score = t.charsTyped = t.charsCorrect = 120;
    t.wrongBytes = 0;
    t.speed = 120;
    t.accuracy = 1;
    t.typedEvery10s = {20, 40, 60, 80, 100, 120};
    t.refusedCommits = 0;
    t.sampleSha256.clear();
    t.sampleDigit = -1;
    t.keystrokeLog = steadyLog();
    return t;
}

void expectRefused(const PsqlRun& run, const std::string& why)
{
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(why), std::string::npos) << run.output;
}

std::string liveStart(const std::string& id, int minutes = 1)
{
    return "INSERT INTO quarvel_hall.live_tests (test_id, minutes) VALUES ('" + id + "', " +
           std::to_string(minutes) + ")";
}

std::string liveProgress(const std::string& id, long long typed)
{
    return "INSERT INTO quarvel_hall.live_progress (test_id, typed_bytes) VALUES ('" + id + "', " +
           std::to_string(typed) + ")";
}

/** quarvel-board with the arguments, its exit code and output. */
PsqlRun board(const std::string& arguments)
{
    PsqlRun run;
    FILE* pipe = ::popen(("'" + boardProgramPath() + "' " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/** The CSV line that names `name`. */
std::string lineOf(const std::string& csv, const std::string& name)
{
    const std::size_t at = csv.find(name);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = csv.rfind('\n', at);
    const std::size_t end = csv.find('\n', at);
    return csv.substr(begin == std::string::npos ? 0 : begin + 1,
                      end == std::string::npos ? std::string::npos : end - begin);
}

TEST(LiveWitness, ATestStreamedAsItIsTypedIsWitnessedAndOneSentAfterIsNot)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"L01", "L02", "L03"});
    const HallPc& live = *pcs[0];
    const HallPc& offline = *pcs[1];
    const HallPc& forger = *pcs[2];
    StatusLog log;
    hall::HallSender sender(live.settings, live.history(), log.report());
    ASSERT_TRUE(eventually([&] { return log.last().connected; }));

    // L01 types the minute as the PC streams it: its start, then every 5 s how far it is.
    const core::FinishedTest streamed = minuteTest("实时");
    const auto begun = Clock::now();
    sender.postLiveStart(streamed.id, 1);
    // L03 starts its own through psql and reports once: a start alone is no witness.
    const core::FinishedTest forged = minuteTest("伪造");
    ASSERT_EQ(psqlAs(forger, liveStart(forged.id)).exitCode, 0);
    ASSERT_EQ(psqlAs(forger, liveProgress(forged.id, 0)).exitCode, 0);
    for (int i = 1; i <= 12; ++i) {
        std::this_thread::sleep_until(begun + i * hall::kLiveProgressPeriod);
        sender.postLiveProgress(streamed.id, i * 10);
    }
    store::HistoryStore(live.history()).append(streamed);
    sender.wake();
    // L02 typed the same minute while the server could not be reached: its row comes later.
    const core::FinishedTest later = minuteTest("离线");
    store::HistoryStore(offline.history()).append(later);
    store::HistoryStore(forger.history()).append(forged);
    {
        hall::HallSender offlineSender(offline.settings, offline.history(), log.report());
        hall::HallSender forgerSender(forger.settings, forger.history(), log.report());
        ASSERT_TRUE(eventually(
            [&] { return count(database, "SELECT count(*) FROM quarvel_hall.results") == 3; }));
    }
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.live_progress WHERE seat = 'L01'"),
              12);

    const hall::HallUpdate update = hall::readHallOnce(cluster().admin(database));
    std::map<std::string, board::LiveWitness> witness;
    for (const hall::HallRow& row : update.rows)
        witness[row.row.name] = board::liveWitnessOf(row.row);
    EXPECT_EQ(witness["实时"], board::LiveWitness::Witnessed);
    EXPECT_EQ(witness["离线"], board::LiveWitness::ResultOnly);
    EXPECT_EQ(witness["伪造"], board::LiveWitness::ResultOnly);

    // The exports say it beside the verdict.
    if (boardProgramPath().empty())
        GTEST_SKIP() << "quarvel-board is not given";
    TempFolder work;
    const PsqlRun exported =
        board("--export " + work.path("hall.csv") + " --hall '" + cluster().admin(database) + "'");
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    const std::string csv = work.read("hall.csv");
    EXPECT_NE(csv.find("见证"), std::string::npos) << csv;
    EXPECT_NE(lineOf(csv, "实时").find("比赛服务器实时见证"), std::string::npos) << csv;
    EXPECT_NE(lineOf(csv, "离线").find("比赛服务器只收到结果"), std::string::npos) << csv;
    EXPECT_NE(lineOf(csv, "伪造").find("比赛服务器只收到结果"), std::string::npos) << csv;
}

TEST(LiveWitness, ASeatForgingProgressThroughItsLoginIsRefused)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"M01", "M02"});
    const HallPc& seat = *pcs[0];
    const HallPc& other = *pcs[1];
    const std::string id = "6f9619ff-8b86-d011-b42d-00cf4fc96401";

    expectRefused(psqlAs(seat, liveProgress(id, 0)), "progress without a start");
    // The server's clock is the start's and the report's, never the seat's.
    expectRefused(psqlAs(seat, "INSERT INTO quarvel_hall.live_tests (test_id, minutes, started_at)"
                               " VALUES ('" +
                                   id + "', 1, now() - interval '1 minute')"),
                  "permission denied");
    ASSERT_EQ(psqlAs(seat, liveStart(id)).exitCode, 0);
    expectRefused(psqlAs(seat, "INSERT INTO quarvel_hall.live_progress (test_id, typed_bytes,"
                               " heard_at) VALUES ('" +
                                   id + "', 0, now() + interval '1 minute')"),
                  "permission denied");
    expectRefused(psqlAs(seat, "UPDATE quarvel_hall.live_tests SET started_at = now() - interval"
                               " '1 minute'"),
                  "permission denied");
    // Faster than any typist since the server heard the start.
    expectRefused(psqlAs(seat, liveProgress(id, 5000)), "faster than the time since the start");
    // Another seat cannot report into this seat's test, nor read its course.
    expectRefused(psqlAs(other, liveProgress(id, 0)), "progress without a start");
    expectRefused(psqlAs(other, "SELECT * FROM quarvel_hall.live_progress"), "permission denied");
    EXPECT_EQ(psqlAs(other, "SELECT count(*) FROM quarvel_hall.live_tests").output.find(" 1\n"),
              std::string::npos);
    // A test's minutes only grow; its reports are not the seat's to change or take back.
    expectRefused(psqlAs(seat, "UPDATE quarvel_hall.live_tests SET minutes = 0"), "minutes");
    expectRefused(psqlAs(seat, "DELETE FROM quarvel_hall.live_tests"), "permission denied");
    expectRefused(psqlAs(seat, "DELETE FROM quarvel_hall.live_progress"), "permission denied");
    EXPECT_EQ(psqlAs(seat, liveProgress(id, 10)).exitCode, 0);
    // A second start of the same test is refused: the first one counts.
    expectRefused(psqlAs(seat, liveStart(id)), "duplicate key");

    // Past the test's end (its minute and the clock allowance): nothing more is heard.
    PgConnection admin(cluster().admin(database));
    admin.exec("UPDATE quarvel_hall.live_tests SET started_at = started_at - interval '3 minutes'");
    expectRefused(psqlAs(seat, liveProgress(id, 20)), "progress after the test's end");
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.live_progress"), 1);
}

TEST(LiveWitness, AHallOfThePreviousVersionGainsTheLiveRecordsKeepingItsRows)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"N01"});
    store::HistoryStore(pcs[0]->history()).append(minuteTest("旧版"));
    {
        StatusLog log;
        hall::HallSender sender(pcs[0]->settings, pcs[0]->history(), log.report());
        ASSERT_TRUE(eventually(
            [&] { return count(database, "SELECT count(*) FROM quarvel_hall.results") == 1; }));
    }
    PgConnection admin(cluster().admin(database));
    admin.exec("DROP TABLE quarvel_hall.live_progress, quarvel_hall.live_tests");
    admin.exec("DROP FUNCTION quarvel_hall.judge_live_start, quarvel_hall.judge_live_progress");
    admin.exec("UPDATE quarvel_hall.schema_version SET version = 7");
    hall::migrateHall(admin);
    EXPECT_EQ(count(database, "SELECT version FROM quarvel_hall.schema_version"),
              hall::kHallVersion);
    const hall::HallUpdate update = hall::readHallOnce(cluster().admin(database));
    ASSERT_EQ(update.rows.size(), 1u);
    EXPECT_EQ(board::liveWitnessOf(update.rows[0].row), board::LiveWitness::ResultOnly);
    EXPECT_EQ(psqlAs(*pcs[0], liveStart("6f9619ff-8b86-d011-b42d-00cf4fc96402")).exitCode, 0);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        boardProgramPath() = argv[1];
    cluster();
    return RUN_ALL_TESTS();
}
