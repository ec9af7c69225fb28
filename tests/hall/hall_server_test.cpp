// The hall against a real PostgreSQL server: the set-up, what a seat may and may not do, the
// sender's exactly-once delivery, its failures, a server that stops, a PC that is killed.
#include "core/finished_test_fields.h"
#include "core/typist_name.h"
#include "core/utc_time.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"
#include "hall/hall_schema.h"
#include "hall/hall_sender.h"
#include "hall/status_text.h"
#include "store/hall_outbox.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/plausible_row.h"
#include "tests/hall/status_log.h"

#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace quarvel;
using namespace quarvel::testing;
using hall::HallSender;
using hall::PgConnection;
using hall::PgParams;

extern char** environ;

namespace {

std::string simulatedPc;  ///< the helper program that plays a PC which gets killed
std::string boardProgram; ///< quarvel-board, for its command line

void forgetMarks(const std::string& history)
{
    sqlite3* db = nullptr;
    sqlite3_open(history.c_str(), &db);
    sqlite3_exec(db, "DELETE FROM hall_sent", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void storeTests(const HallPc& pc, int tests)
{
    store::HistoryStore history(pc.history());
    for (int i = 0; i < tests; ++i)
        history.append(finishedTest("考生" + pc.settings.seat));
}

hall::HallPlan planIn(const TempFolder& out, std::vector<std::string> seats)
{
    hall::HallPlan plan;
    plan.seats = std::move(seats);
    plan.server = "host=hall.example dbname=contest";
    plan.folder = out.folder();
    return plan;
}

/** The seat's password, as its password file holds it. */
std::string passwordOf(const TempFolder& out, const std::string& seat)
{
    const std::string line = out.read(seat + "/Contest.pgpass");
    return line.substr(line.rfind(':') + 1, line.size() - line.rfind(':') - 2);
}

TEST(HallSetUp, EachSeatGetsItsFilesAndTheServerNoPasswordInTheClear)
{
    const std::string database = freshHallDatabase();
    PgConnection admin(cluster().admin(database));
    TempFolder out;
    hall::setUpHall(admin, planIn(out, {"N01", "N02"}));
    const std::string password = passwordOf(out, "N01");
    EXPECT_NE(password, passwordOf(out, "N02"));
    EXPECT_GE(password.size(), 20u);
    const auto stored = admin.exec("SELECT rolpassword FROM pg_authid WHERE rolname = 'N01'");
    EXPECT_TRUE(stored.text(0, 0).starts_with("SCRAM-SHA-256$"));
    EXPECT_EQ(stored.text(0, 0).find(password), std::string::npos);

    struct stat file
    {
    };
    ASSERT_EQ(::stat(out.path("N01/Contest.pgpass").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(out.read("N01/Contest.pgpass"), "*:*:*:N01:" + password + "\n");
    EXPECT_EQ(out.read("N01/Contest.ini").find(password), std::string::npos);

    for (const char* bad : {"1A", "A-1", "A01\"; DROP TABLE x; --"})
        EXPECT_THROW(hall::setUpHall(admin, planIn(out, {bad})), hall::HallError) << bad;
    EXPECT_THROW(hall::setUpHall(admin, planIn(out, {"A04", "A04"})), hall::HallError);
}

TEST(HallSetUp, ASecondSetUpKeepsEverySeatsPasswordUnlessAskedForANewOne)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"K01", "K02"});
    PgConnection admin(cluster().admin(database));
    const auto verifier = [&](const char* seat) {
        return admin.exec("SELECT rolpassword FROM pg_authid WHERE rolname = $1", PgParams{seat})
            .text(0, 0);
    };
    const std::string k01 = verifier("K01");
    const std::string k02 = verifier("K02");

    // A seat added, the start changed: the running PCs keep their logins.
    TempFolder out;
    hall::HallPlan plan = planIn(out, {"K01", "K02", "K03"});
    plan.sinceUtc = "2026-12-16T08:00:00Z";
    const auto outcomes = hall::setUpHall(admin, plan);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].password, hall::SeatOutcome::Password::Kept);
    EXPECT_EQ(outcomes[2].password, hall::SeatOutcome::Password::Made);
    EXPECT_EQ(verifier("K01"), k01);
    EXPECT_EQ(verifier("K02"), k02);
    EXPECT_FALSE(std::filesystem::exists(out.path("K01/Contest.pgpass")));
    EXPECT_NE(out.read("K01/Contest.ini").find("Since=2026-12-16T08:00:00Z"), std::string::npos);
    EXPECT_NO_THROW(seatLogin(*pcs[0]));
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.seats"), 3);

    // Asked for: that seat alone gets a new password, and its new file.
    plan.newPasswords = {"K02"};
    hall::setUpHall(admin, plan);
    EXPECT_EQ(verifier("K01"), k01);
    EXPECT_NE(verifier("K02"), k02);
    EXPECT_THROW(seatLogin(*pcs[1]), hall::HallError);
    EXPECT_TRUE(std::filesystem::exists(out.path("K02/Contest.pgpass")));

    // Files that cannot be written: nothing changes on the server. (A file stands where the
    // seat's folder should be, which stops root as well as anyone.)
    TempFolder blocked;
    blocked.write("K01", "not a folder");
    hall::HallPlan failing = planIn(blocked, {"K05", "K01"});
    failing.newPasswords = {"K01"};
    EXPECT_THROW(hall::setUpHall(admin, failing), hall::HallError);
    EXPECT_EQ(verifier("K01"), k01);
    EXPECT_EQ(count(database, "SELECT count(*) FROM pg_roles WHERE rolname = 'K05'"), 0);
    EXPECT_FALSE(std::filesystem::exists(blocked.path("K05/Contest.pgpass.new")));
    EXPECT_FALSE(std::filesystem::exists(blocked.path("K05/Contest.pgpass")));
    EXPECT_THROW(hall::setUpHall(admin,
                                 [&] {
                                     hall::HallPlan unknown = plan;
                                     unknown.newPasswords = {"K09"};
                                     return unknown;
                                 }()),
                 hall::HallError);
}

TEST(HallSetUp, ARoleOfTheServerIsNeverTakenOverAsASeat)
{
    const std::string database = freshHallDatabase();
    PgConnection admin(cluster().admin(database));
    admin.exec("CREATE ROLE teacher_" + database + " LOGIN PASSWORD 'teacher-pass'");
    TempFolder out;
    try {
        hall::setUpHall(admin, planIn(out, {"A01", "teacher_" + database}));
        ADD_FAILURE() << "a role of the server became a seat";
    } catch (const hall::HallError& error) {
        EXPECT_NE(std::string(error.what()).find("已有的用户"), std::string::npos) << error.what();
    }
    EXPECT_NO_THROW(PgConnection(cluster().tcpServer("postgres"),
                                 {{"user", "teacher_" + database}, {"password", "teacher-pass"}}))
        << "its password was changed";
    EXPECT_EQ(count(database, "SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON"
                              " r.oid = m.member WHERE r.rolname = 'teacher_" +
                                  database + "'"),
              0);
    EXPECT_EQ(count(database, "SELECT count(*) FROM pg_roles WHERE rolname = 'A01'"), 0)
        << "the set-up went half-way";
}

TEST(HallRights, ASeatInsertsItsOwnRowsAndNothingElse)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"A01", "A02"});
    storeTests(*pcs[1], 1);
    {
        StatusLog log;
        HallSender sender(pcs[1]->settings, pcs[1]->history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; }));
    }
    PgConnection a01 = seatLogin(*pcs[0]);
    const auto insert = [](bool withSeat) {
        return std::string("INSERT INTO quarvel_hall.results (") + (withSeat ? "seat, " : "") +
               "id, name, started_utc, finished_utc, minutes, sample_digit, sample_sha256,"
               " typed_bytes, correct_bytes, wrong_bytes, score, chars_typed, chars_correct,"
               " speed, accuracy, host, typed_every_10s, status) VALUES (" +
               (withSeat ? "$1, " : "") +
               "gen_random_uuid(), 'x', now(), now(), 1, 0, '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '',"
               " 'finished')";
    };
    // Its own row: the server fills in the seat from the login.
    EXPECT_NO_THROW(a01.exec(insert(false)));
    const char* refused[] = {
        "UPDATE quarvel_hall.results SET score = 0",
        "DELETE FROM quarvel_hall.results",
        "TRUNCATE quarvel_hall.results",
        "SELECT count(*) FROM quarvel_hall.results",
        "SELECT count(*) FROM quarvel_hall.seats",
        "ALTER TABLE quarvel_hall.results DISABLE ROW LEVEL SECURITY",
        "DROP TABLE quarvel_hall.results",
        "CREATE TABLE quarvel_hall.mine (x int)",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(a01.exec(sql), hall::HallError);
    }
    EXPECT_THROW(a01.exec(insert(true), PgParams{"A02"}), hall::HallError)
        << "a row for another seat";
    // The row-level policy holds even where a seat is given the column: the row is its own.
    PgConnection admin(cluster().admin(database));
    admin.exec("GRANT INSERT (seat) ON quarvel_hall.results TO quarvel_seat");
    try {
        a01.exec(insert(true), PgParams{"A02"});
        ADD_FAILURE() << "a row for another seat was taken";
    } catch (const hall::HallError& error) {
        EXPECT_NE(std::string(error.what()).find("row-level security"), std::string::npos)
            << error.what();
    }
    EXPECT_NO_THROW(a01.exec(insert(true), PgParams{"A01"}));

    // The organiser reads every seat's rows.
    admin.exec("CREATE ROLE organiser_" + database + " LOGIN PASSWORD 'board-pass' IN ROLE " +
               std::string(hall::kOrganiserGroup));
    PgConnection organiser(cluster().tcpServer(database),
                           {{"user", "organiser_" + database}, {"password", "board-pass"}});
    EXPECT_EQ(organiser.exec("SELECT count(DISTINCT seat) FROM quarvel_hall.results").text(0, 0),
              "2");
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 3);
}

TEST(HallSender, EachTestArrivesOnceHoweverOftenItIsSent)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"B01"});
    const HallPc& pc = *pcs[0];
    storeTests(pc, 3);
    {
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; }));
        EXPECT_TRUE(log.last().connected);
        EXPECT_EQ(log.last().problem, "");
        // A test finished while the sender runs is sent when it is woken.
        storeTests(pc, 1);
        sender.wake();
        ASSERT_TRUE(eventually(
            [&] { return count(database, "SELECT count(*) FROM quarvel_hall.results") == 4; }, 5));
    }
    // The marks lost (a crash after the send, before its mark): all is sent again, kept once.
    forgetMarks(pc.history());
    EXPECT_EQ(store::unsentCount(pc.history(), ""), 4);
    {
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; }));
    }
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 4);
    EXPECT_EQ(count(database, "SELECT count(DISTINCT id) FROM quarvel_hall.results"), 4);
}

TEST(HallSender, TestsBeforeTheContestStayHome)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"B02"});
    HallPc& pc = *pcs[0];
    store::HistoryStore history(pc.history());
    core::FinishedTest practice = finishedTest("练习");
    practice.finishedUtc = "2026-12-15T10:00:00.000Z";
    history.append(practice);
    history.append(finishedTest("比赛"));
    pc.settings.sinceUtc = "2026-12-16";
    StatusLog log;
    HallSender sender(pc.settings, pc.history(), log.report());
    ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; }));
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 1);
    // The corner says what stays home, so that a start put too late is seen.
    EXPECT_EQ(log.last().keptHome, 1);
    EXPECT_EQ(hall::statusText(log.last(), pc.settings.sinceUtc).corner, "已上传 赛前 1");
}

TEST(HallSender, ARowTheServerRefusesIsSetAsideAndTheOthersStillGo)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"B03"});
    HallPc& pc = *pcs[0];
    store::HistoryStore history(pc.history());
    history.append(finishedTest("先到"));
    // A name the server cannot take (one from before the start refused it).
    std::string tooLong;
    for (std::size_t i = 0; i <= core::kLongestName; ++i)
        tooLong += "王";
    history.append(finishedTest(tooLong));
    history.append(finishedTest("后到"));
    StatusLog log;
    HallSender sender(pc.settings, pc.history(), log.report());
    ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; })) << log.last().problem;
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 2);
    hall::HallStatus status = log.last();
    EXPECT_EQ(status.problem, "");
    EXPECT_TRUE(status.connected);
    EXPECT_EQ(status.setAside, 1);
    EXPECT_NE(status.setAsideReason.find("check"), std::string::npos) << status.setAsideReason;
    const hall::StatusText text = hall::statusText(status, "");
    EXPECT_EQ(text.corner, "已上传 拒收 1");
    EXPECT_NE(text.tooltip.find("拒收"), std::string::npos);

    // A later test still goes, at once, on the same login.
    history.append(finishedTest("再来"));
    sender.wake();
    ASSERT_TRUE(eventually(
        [&] { return count(database, "SELECT count(*) FROM quarvel_hall.results") == 3; }, 5));
    EXPECT_EQ(count(database, "SELECT count(*) FROM pg_stat_activity WHERE usename = 'B03'"), 1);
    EXPECT_EQ(log.last().setAside, 1);
}

TEST(HallSender, EveryFieldTheHallKeepsArrivesAsItWasSent)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"B04"});
    const HallPc& pc = *pcs[0];
    core::FinishedTest sent = finishedTest("字段");
    // Each field a value of its own, as far as the server's checks let them differ.
    sent.startedUtc = core::isoUtc(core::SystemUtcClock().unixMilliseconds() - 600000);
    sent.status = "interrupted";
    sent.keystrokeLog = std::string("\x01\0\xD5\xC5\xFF", 5);
    store::HistoryStore(pc.history()).append(sent);
    {
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; })) << log.last().problem;
    }
    PgConnection admin(cluster().admin(database));
    int checked = 0;
    for (const auto& field : core::finishedTestFields()) {
        if (!field.usedFor(core::kToHall))
            continue;
        ++checked;
        // The server reads the text in the column's own type: a time as a time, a number as
        // a number, so that only the value counts, not how it is written.
        const core::FieldValue value = field.get(sent);
        std::optional<std::string> text;
        if (const auto* bytes = std::get_if<std::string>(&value);
            bytes && field.type == core::FieldType::Bytes) {
            // bytea's hex input form: the bytes are no text.
            text = "\\x";
            for (const char byte : *bytes) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
                text->append(digits, 2);
            }
        } else if (const auto* string = std::get_if<std::string>(&value))
            text = *string;
        else if (const auto* integer = std::get_if<std::int64_t>(&value))
            text = std::to_string(*integer);
        else if (const auto* real = std::get_if<double>(&value)) {
            char digits[32];
            text = std::string(digits, std::to_chars(digits, digits + sizeof digits, *real).ptr);
        }
        const std::string sql =
            "SELECT count(*) FROM quarvel_hall.results WHERE id = $1::uuid AND " +
            std::string(field.column) + " IS NOT DISTINCT FROM $2";
        EXPECT_EQ(admin.exec(sql, PgParams{sent.id, text}).text(0, 0), "1") << field.column;
    }
    EXPECT_EQ(checked, 26) << "the columns the seats may insert, the five key figures' too";
}

struct Failure
{
    const char* what;
    std::function<void(HallPc& pc, const std::string& database)> make;
    const char* says;
    bool answered; ///< the server was reached, and said no
};

TEST(HallSender, AFailureIsReportedClearlyAndTheTestsWaitAtHome)
{
    const Failure failures[] = {
        {"a wrong password",
         [](HallPc& pc, const std::string&) {
             pc.folder.write("Contest.pgpass", "*:*:*:" + pc.settings.seat + ":wrong\n");
             ::chmod(pc.folder.path("Contest.pgpass").c_str(), 0600);
         },
         "不接受本座位的用户名或密码", true},
        {"an unknown host",
         [](HallPc& pc, const std::string&) { pc.settings.server = "host=no-such-host.invalid"; },
         "找不到比赛服务器", false},
        {"a server without the schema",
         [](HallPc& pc, const std::string& database) {
             PgConnection admin(cluster().admin());
             admin.exec("CREATE DATABASE bare_" + database);
             pc.settings.server = cluster().server("bare_" + database);
         },
         "还没有比赛的成绩表", true},
        {"a schema newer than the program's",
         [](HallPc&, const std::string& database) {
             PgConnection admin(cluster().admin(database));
             admin.exec("UPDATE quarvel_hall.schema_version SET version = 99");
         },
         "更新版本", true},
        {"an encrypted connection the server cannot give",
         [](HallPc& pc, const std::string& database) {
             pc.settings.server = cluster().tcpServer(database) + " sslmode=require";
         },
         "加密连接", true},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        const std::string database = freshHallDatabase();
        const auto pcs = hallPcs(database, {"C01"});
        HallPc& pc = *pcs[0];
        storeTests(pc, 2);
        failure.make(pc, database);
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return !log.last().problem.empty(); }, 10));
        const hall::HallStatus status = log.last();
        EXPECT_NE(status.problem.find(failure.says), std::string::npos) << status.problem;
        EXPECT_EQ(status.waiting, 2);
        EXPECT_EQ(status.connected, failure.answered);
        EXPECT_EQ(store::readHistory(pc.history()).size(), 2u);
    }
    // The board's set-up refuses the newer schema too, and leaves it.
    const std::string database = freshHallDatabase();
    hallPcs(database, {"C02"});
    PgConnection admin(cluster().admin(database));
    admin.exec("UPDATE quarvel_hall.schema_version SET version = 99");
    EXPECT_THROW(hall::migrateHall(admin), hall::HallError);
    EXPECT_EQ(count(database, "SELECT version FROM quarvel_hall.schema_version"), 99);
}

TEST(HallSender, APasswordFileLibpqWouldPassOverIsNamedWithItsMending)
{
    struct Case
    {
        const char* what;
        std::function<bool(HallPc& pc)> make; ///< whether the fault could be made here
        const char* says;
    };
    const Case cases[] = {
        {"missing", [](HallPc& pc) { return std::filesystem::remove(pc.settings.passwordFile); },
         "不存在"},
        {"readable by others",
         [](HallPc& pc) { return ::chmod(pc.settings.passwordFile.c_str(), 0644) == 0; },
         "chmod 600"},
        {"a folder",
         [](HallPc& pc) {
             std::filesystem::remove(pc.settings.passwordFile);
             return std::filesystem::create_directory(pc.settings.passwordFile);
         },
         "不是普通文件"},
        {"another account's",
         [](HallPc& pc) {
             // nobody's: only root can give a file away, and a test run by nobody cannot.
             return ::geteuid() != 65534 &&
                    ::chown(pc.settings.passwordFile.c_str(), 65534, static_cast<gid_t>(-1)) == 0;
         },
         "chown"},
        {"another seat's",
         [](HallPc& pc) {
             pc.folder.write("Contest.pgpass", "*:*:*:G99:secret\n");
             return ::chmod(pc.settings.passwordFile.c_str(), 0600) == 0;
         },
         "没有座位 G01 的密码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string database = freshHallDatabase();
        const auto pcs = hallPcs(database, {"G01"});
        HallPc& pc = *pcs[0];
        storeTests(pc, 1);
        if (!c.make(pc))
            continue;
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return !log.last().problem.empty(); }, 10));
        const hall::HallStatus status = log.last();
        EXPECT_NE(status.problem.find(c.says), std::string::npos) << status.problem;
        EXPECT_EQ(status.problem.find("用户名或密码"), std::string::npos) << status.problem;
        EXPECT_EQ(status.problem.find("secret"), std::string::npos) << "a password shown";
        EXPECT_TRUE(status.settingsWrong);
        EXPECT_EQ(hall::statusText(status, "").corner, "待上传 1 (比赛设置有误)");
    }
}

TEST(HallFaults, AFrozenServerIsSaidWithinSecondsOfAFinish)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"J01"});
    const HallPc& pc = *pcs[0];
    StatusLog log;
    auto sender = std::make_unique<HallSender>(pc.settings, pc.history(), log.report());
    ASSERT_TRUE(eventually([&] { return log.last().connected && log.last().problem.empty(); }));
    cluster().freeze();
    struct Thaw
    {
        ~Thaw() { cluster().thaw(); }
    } thaw;
    storeTests(pc, 1);
    sender->wake();
    // Within the answer's wait and a little: never 已上传 meanwhile.
    ASSERT_TRUE(eventually([&] { return !log.last().problem.empty(); }, 15));
    const hall::HallStatus status = log.last();
    EXPECT_NE(status.problem.find("没有回应"), std::string::npos) << status.problem;
    EXPECT_EQ(hall::statusText(status, "").corner, "待上传 1 (未连上比赛服务器)");
    cluster().thaw();
    ASSERT_TRUE(eventually([&] { return log.last().waiting == 0 && log.last().problem.empty(); },
                           HallSender::kLongestPause.count() * 1.3 / 1000 + 25));
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 1);
}

TEST(HallFaults, ALoginTheServerIsSlowToStartIsWaitedForNotGivenUp)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"J03"});
    const HallPc& pc = *pcs[0];
    storeTests(pc, 1);
    // A server starting a whole hall's logins takes its time with each: here it takes half a
    // minute with this one. A PC that gives up and comes again only queues behind itself.
    cluster().freeze();
    struct Thaw
    {
        ~Thaw() { cluster().thaw(); }
    } thaw;
    StatusLog log;
    HallSender sender(pc.settings, pc.history(), log.report());
    std::this_thread::sleep_for(std::chrono::seconds(30));
    cluster().thaw();
    ASSERT_TRUE(eventually([&] { return log.last().waiting == 0 && log.last().problem.empty(); }));
    for (const hall::HallStatus& status : log.all())
        EXPECT_EQ(status.problem, "") << "the login was given up";
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 1);
}

TEST(HallFaults, AServerStoppedHardIsSaidWhileNothingWaits)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"J02"});
    const HallPc& pc = *pcs[0];
    storeTests(pc, 1);
    StatusLog log;
    HallSender sender(pc.settings, pc.history(), log.report());
    ASSERT_TRUE(eventually([&] { return log.last().waiting == 0 && log.last().problem.empty(); }));
    ASSERT_EQ(hall::statusText(log.last(), "").corner, "已上传");
    // Started again whatever fails, for the tests after this one.
    struct Restart
    {
        bool due = true;
        ~Restart()
        {
            if (due)
                cluster().start();
        }
    } restart;
    cluster().kill();
    // No test finishes and nothing wakes the sender: the closed connection alone tells it.
    ASSERT_TRUE(eventually([&] { return !log.last().problem.empty(); }, 15));
    EXPECT_EQ(hall::statusText(log.last(), "").corner, "未连上比赛服务器");
    cluster().start();
    restart.due = false;
    EXPECT_TRUE(eventually([&] { return log.last().connected && log.last().problem.empty(); },
                           HallSender::kLongestPause.count() * 1.3 / 1000 + 25));
}

TEST(HallFaults, AServerStoppedForThirtySecondsMissesNothing)
{
    const std::string database = freshHallDatabase();
    std::vector<std::string> seats;
    for (int i = 1; i <= 20; ++i)
        seats.push_back("D" + std::to_string(i));
    const auto pcs = hallPcs(database, seats);
    std::vector<std::unique_ptr<StatusLog>> logs;
    std::vector<std::unique_ptr<HallSender>> senders;
    for (const auto& pc : pcs) {
        storeTests(*pc, 1);
        logs.push_back(std::make_unique<StatusLog>());
        senders.push_back(
            std::make_unique<HallSender>(pc->settings, pc->history(), logs.back()->report()));
    }
    const auto onServer = [&] {
        return count(database, "SELECT count(*) FROM quarvel_hall.results");
    };
    ASSERT_TRUE(eventually([&] { return onServer() == 20; }));

    cluster().stop();
    for (std::size_t i = 0; i < pcs.size(); ++i) {
        storeTests(*pcs[i], 2);
        senders[i]->wake();
    }
    std::this_thread::sleep_for(std::chrono::seconds(30));
    for (const auto& log : logs) {
        EXPECT_EQ(log->last().waiting, 2);
        EXPECT_FALSE(log->last().problem.empty());
    }
    cluster().start();
    EXPECT_TRUE(eventually([&] { return onServer() == 60; },
                           HallSender::kLongestPause.count() * 1.3 / 1000 + 5))
        << onServer();
    EXPECT_EQ(count(database, "SELECT count(DISTINCT id) FROM quarvel_hall.results"), 60);
    EXPECT_TRUE(eventually([&] {
        for (const auto& log : logs)
            if (log->last().waiting != 0 || !log->last().problem.empty())
                return false;
        return true;
    }));
}

TEST(HallCommandLine, TheBoardSetsUpAHallAndExportsItsResults)
{
    if (boardProgram.empty())
        GTEST_SKIP() << "quarvel-board is not given";
    const std::string database = freshHallDatabase();
    TempFolder work;
    work.write("seats.txt", "L01\nL02   # the front row\n\n");
    const std::string setUp = "'" + boardProgram + "' --hall-setup '" + cluster().admin(database) +
                              "' --seats " + work.path("seats.txt") + " --out " + work.path("pcs") +
                              " >" + work.path("setup.log") + " 2>&1";
    ASSERT_EQ(std::system(setUp.c_str()), 0) << work.read("setup.log");

    // L01's files, copied into its program folder, send its test.
    HallPc pc;
    pc.folder.write("Contest.ini", work.read("pcs/L01/Contest.ini"));
    pc.folder.write("Contest.pgpass", work.read("pcs/L01/Contest.pgpass"));
    ::chmod(pc.folder.path("Contest.pgpass").c_str(), 0600);
    pc.settings = *hall::readContestSettings(pc.folder.folder());
    EXPECT_EQ(pc.settings.seat, "L01");
    EXPECT_EQ(pc.settings.server.find("postgres"), std::string::npos) << "the organiser's login";
    store::HistoryStore(pc.history()).append(finishedTest("王五"));
    {
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; })) << log.last().problem;
    }

    // Again with the same list: a time that is no real UTC time is refused before the server
    // is touched, and a run that works keeps L01's password, so that its PC goes on sending.
    const std::string pgpass = work.read("pcs/L01/Contest.pgpass");
    for (const char* since : {"yesterday", "2026-12-16T08:00", "2026-13-45"}) {
        SCOPED_TRACE(since);
        const std::string again = setUp.substr(0, setUp.find(" >")) + " --since " + since + " >" +
                                  work.path("again.log") + " 2>&1";
        EXPECT_NE(std::system(again.c_str()), 0);
        EXPECT_NE(work.read("again.log").find("--since"), std::string::npos)
            << work.read("again.log");
        EXPECT_EQ(work.read("pcs/L01/Contest.ini").find("Since"), std::string::npos);
    }
    const std::string again = setUp.substr(0, setUp.find(" >")) +
                              " --since 2026-01-01T00:00:00Z >" + work.path("again.log") + " 2>&1";
    ASSERT_EQ(std::system(again.c_str()), 0) << work.read("again.log");
    EXPECT_EQ(work.read("pcs/L01/Contest.pgpass"), pgpass);
    EXPECT_NE(work.read("pcs/L01/Contest.ini").find("Since=2026-01-01T00:00:00Z"),
              std::string::npos);
    store::HistoryStore(pc.history()).append(finishedTest("赵六"));
    {
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; })) << log.last().problem;
    }

    const std::string exported = "'" + boardProgram + "' --hall '" + cluster().admin(database) +
                                 "' --export " + work.path("hall.csv") + " 2>" +
                                 work.path("export.log");
    ASSERT_EQ(std::system(exported.c_str()), 0) << work.read("export.log");
    EXPECT_NE(work.read("hall.csv").find("王五"), std::string::npos) << work.read("hall.csv");
    EXPECT_NE(work.read("hall.csv").find("大厅 L01"), std::string::npos);
}

/** A row of the seat's own, through its login; `curve` the ten-second points. */
std::string ownRow(int minutes, const std::string& curve)
{
    return "INSERT INTO quarvel_hall.results (id, name, started_utc, finished_utc, minutes,"
           " sample_digit, sample_sha256, typed_bytes, correct_bytes, wrong_bytes, score,"
           " chars_typed, chars_correct, speed, accuracy, host, typed_every_10s, status) VALUES"
           " (gen_random_uuid(), 'x', now() - interval '" +
           std::to_string(minutes) + " minutes', now(), " + std::to_string(minutes) +
           ", 0, '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '" + curve + "', 'finished')";
}

TEST(HallFaults, ASeatsLoginCannotFillTheServerNorHoldUpTheBoard)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"F01", "F02"});
    // Connections: a few, then the server says no to this seat alone.
    std::vector<std::unique_ptr<PgConnection>> held;
    try {
        for (int i = 0; i < 50; ++i)
            held.push_back(std::make_unique<PgConnection>(
                pcs[0]->settings.server,
                PgConnection::Keywords{{"user", "F01"},
                                       {"passfile", pcs[0]->settings.passwordFile}}));
    } catch (const hall::HallError& error) {
        EXPECT_NE(std::string(error.what()).find("too many connections"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(held.size(), 4u);
    EXPECT_NO_THROW(seatLogin(*pcs[1]));
    EXPECT_NO_THROW(PgConnection(cluster().admin(database)));
    held.clear();

    PgConnection hostile = seatLogin(*pcs[0]);
    EXPECT_THROW(hostile.exec("CREATE TEMP TABLE mine (x int)"), hall::HallError);
    EXPECT_THROW(PgConnection(cluster().server("postgres"),
                              {{"user", "F01"}, {"passfile", pcs[0]->settings.passwordFile}}),
                 hall::HallError);
    // A curve a megabyte long for a test of one minute.
    EXPECT_THROW(hostile.exec(ownRow(1, std::string(1 << 20, '1'))), hall::HallError);
    EXPECT_NO_THROW(hostile.exec(ownRow(1, "10,20,30,40,50,60,70")));

    // A transaction held open (its login's timeout turned off): the board reads each new row
    // of the others once, and the held one once it is committed.
    hostile.exec("SET idle_in_transaction_session_timeout = 0");
    hostile.exec("BEGIN");
    hostile.exec(ownRow(1, "5"));
    std::mutex mutex;
    std::size_t fetched = 0;
    std::size_t rows = 0;
    hall::HallListener board(cluster().admin(database), [&](hall::HallUpdate update) {
        std::lock_guard lock(mutex);
        fetched += update.fetched;
        rows += update.rows.size();
    });
    const auto shown = [&] {
        std::lock_guard lock(mutex);
        return rows;
    };
    ASSERT_TRUE(eventually([&] { return shown() == 1; }));
    {
        StatusLog log;
        HallSender sender(pcs[1]->settings, pcs[1]->history(), log.report());
        for (int i = 0; i < 20; ++i) {
            storeTests(*pcs[1], 1);
            sender.wake();
            ASSERT_TRUE(eventually([&] { return shown() == 2u + i; }));
        }
    }
    hostile.exec("COMMIT");
    ASSERT_TRUE(eventually([&] { return shown() == 22; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard lock(mutex);
    EXPECT_EQ(rows, 22u);
    EXPECT_EQ(fetched, 22u) << "rows read again and again";
}

TEST(HallRights, ARowNoProgramOfOursMakesIsRefused)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"H01"});
    PgConnection seat = seatLogin(*pcs[0]);
    struct Case
    {
        const char* what;
        const char* column;
        const char* value; ///< SQL; null keeps the plausible row
    };
    const Case cases[] = {
        {"nominal: a row as ours makes it", "name", nullptr},
        {"a score that is not typed - 5 x wrong", "score", "1200"},
        {"correct and wrong that are not what was typed", "correct_bytes", "1200"},
        {"an accuracy of 500 %", "accuracy", "5"},
        {"an accuracy that is not correct of typed", "accuracy", "0.5"},
        {"a test of 0 minutes", "minutes", "0"},
        {"a finish before the start", "finished_utc", "now() - interval '11 minutes'"},
        {"a finish 7 minutes after its arrival", "finished_utc", "now() + interval '7 minutes'"},
        {"a start in 4713 BC", "started_utc", "'4713-01-01 00:00:00+00 BC'"},
        {"a speed of 1e300", "speed", "1e300"},
        {"a finish in the year 294276", "finished_utc", "'294276-12-01 00:00:00+00'"},
        {"a name that displays as another (U+202E)", "name", "E'\\u202E三张'"},
        {"a name with a zero-width space", "name", "E'张\\u200B三'"},
        {"an empty name", "name", "''"},
        {"more bytes than anyone types in the time", "typed_bytes", "10000000"},
        {"a curve that is no list of numbers", "typed_every_10s", "'1;2'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string insert =
            c.value ? plausibleInsert({{c.column, c.value}}) : plausibleInsert();
        if (c.value == nullptr) {
            EXPECT_NO_THROW(seat.exec(insert));
            continue;
        }
        EXPECT_THROW(seat.exec(insert), hall::HallError);
        EXPECT_EQ(seat.lastState(), "23514") << "refused by a check, not by chance";
    }
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 1);
}

TEST(HallSetUp, AHallOfTheFirstVersionMigratesForwardKeepingItsRows)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"M01"});
    // The hall as the first version left it: none of the later limits, and a row that breaks
    // them all.
    withoutRounds(database);
    PgConnection admin(cluster().admin(database));
    admin.exec("ALTER TABLE quarvel_hall.results DROP CONSTRAINT curve_fits_its_test,"
               " DROP CONSTRAINT figures_agree, DROP CONSTRAINT times_hold,"
               " DROP CONSTRAINT name_shows_as_itself, DROP CONSTRAINT host_is_plain,"
               " DROP COLUMN keystroke_log");
    admin.exec("GRANT CONNECT, TEMPORARY ON DATABASE " + database + " TO PUBLIC");
    admin.exec("UPDATE quarvel_hall.schema_version SET version = 1");
    PgConnection seat = seatLogin(*pcs[0]);
    const auto absurd = [] { return plausibleInsert({{"score", "99999"}}); };
    seat.exec(absurd());

    hall::migrateHall(admin);
    EXPECT_EQ(count(database, "SELECT version FROM quarvel_hall.schema_version"),
              hall::kHallVersion);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 1);
    EXPECT_THROW(seat.exec(absurd()), hall::HallError);
    EXPECT_THROW(seat.exec("CREATE TEMP TABLE mine (x int)"), hall::HallError);
}

TEST(HallFaults, ATransactionASeatLeavesOpenEnds)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"F03"});
    PgConnection seat = seatLogin(*pcs[0]);
    seat.exec("BEGIN");
    seat.exec(ownRow(1, "5"));
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_THROW(seat.exec("COMMIT"), hall::HallError);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 0);
}

/** Runs the helper PC: it stores `tests` tests and sends (or, with `storeOnly`, does not). */
pid_t startSimulatedPc(const HallPc& pc, int tests, bool storeOnly)
{
    const std::string folder = pc.folder.folder();
    const std::string number = std::to_string(tests);
    std::vector<char*> args{const_cast<char*>(simulatedPc.c_str()),
                            const_cast<char*>(folder.c_str()), const_cast<char*>(number.c_str())};
    if (storeOnly)
        args.push_back(const_cast<char*>("--store-only"));
    args.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, simulatedPc.c_str(), nullptr, nullptr, args.data(), environ), 0);
    return pid;
}

TEST(HallFaults, APcKilledBetweenItsStoreAndItsSendLosesNothing)
{
    ASSERT_FALSE(simulatedPc.empty()) << "the helper PC program is not given";
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"E01"});
    const HallPc& pc = *pcs[0];
    // Stored, then gone before any send.
    const pid_t quiet = startSimulatedPc(pc, 3, true);
    int status = 0;
    waitpid(quiet, &status, 0);
    ASSERT_EQ(store::unsentCount(pc.history(), ""), 3);
    // Killed at random moments: before, during or after a send, before or after its mark.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 8; ++round) {
        const pid_t pid = startSimulatedPc(pc, 2, false);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 400)(random)));
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const auto stored = store::readHistory(pc.history());
    {
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; }));
    }
    std::set<std::string> ids;
    PgConnection admin(cluster().admin(database));
    const auto rows = admin.exec("SELECT id::text FROM quarvel_hall.results");
    for (int r = 0; r < rows.rows(); ++r)
        ids.insert(rows.text(r, 0));
    EXPECT_EQ(static_cast<std::size_t>(rows.rows()), ids.size()) << "a test arrived twice";
    std::set<std::string> local;
    for (const auto& t : stored)
        local.insert(t.id);
    EXPECT_EQ(ids, local);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        simulatedPc = argv[1];
    if (argc > 2)
        boardProgram = argv[2];
    boardProgramPath() = boardProgram;
    cluster();
    return RUN_ALL_TESTS();
}
