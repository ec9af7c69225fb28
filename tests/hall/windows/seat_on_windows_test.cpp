// A seat of the hall on Windows, under Wine, against a real PostgreSQL 15 on this machine that
// takes seats over TLS only, by SCRAM (windows_hall_test.sh starts it): the seat's folder is
// named in Chinese with spaces, as a lab's may be, and its files reach libpq whole.
#include "core/platform/win32/wide_text.h"
#include "core/random_uuid.h"
#include "core/utc_time.h"
#include "hall/contest_settings.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"
#include "hall/hall_schema.h"
#include "hall/hall_sender.h"
#include "hall/libpq.h"
#include "hall/libpq_path.h"
#include "hall/pg_connection.h"
#include "hall/seat_connection.h"
#include "hall/socket_wait.h"
#include "store/file_path.h"
#include "store/history_store.h"
#include "tests/support/finished_tests.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::hall {
namespace {

using namespace std::chrono_literals;

std::string given(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        throw std::runtime_error(std::string(name) + " is not set (windows_hall_test.sh sets it)");
    return value;
}

/** A seat made as the organiser's set-up makes one; its password comes back. */
std::string makeSeat(PgConnection& organiser, const std::string& seat)
{
    const std::string password = "座位密码 of " + seat;
    char* verifier = libpq().PQencryptPasswordConn(organiser.handle(), password.c_str(),
                                                   seat.c_str(), "scram-sha-256");
    EXPECT_NE(verifier, nullptr);
    const std::string hashed = verifier ? verifier : "";
    libpq().PQfreemem(verifier);
    const std::string role = organiser.identifier(seat);
    organiser.exec("DROP ROLE IF EXISTS " + role);
    organiser.exec("CREATE ROLE " + role + " LOGIN PASSWORD " + organiser.literal(hashed));
    organiser.exec("GRANT " + organiser.identifier(kSeatGroup) + " TO " + role);
    organiser.exec("INSERT INTO quarvel_hall.seats VALUES ($1) ON CONFLICT DO NOTHING",
                   PgParams{seat});
    return password;
}

/** The folder's path in Windows' own form, with '\' between its folders. */
std::string backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

/** A PC's folder of the seat: Contest.ini naming the server's certificate, the password file. */
struct SeatFolder
{
    std::string folder;
    ContestSettings settings;

    /**
     * Made in the test's own folder (on the machine's disk: Wine's drive Z:). Contest.ini asks
     * for TLS with the server's certificate checked against the test's, or with `sslmode`
     * what it names.
     */
    SeatFolder(const std::string& seat, const std::string& password, const std::string& name,
               const std::string& sslmode = "verify-ca")
    {
        folder = given("QUARVEL_TEST_FOLDER") + "/" + name + "/";
        // Windows' own call: the C++ library under mingw, under Wine, finds no folder to make
        // one in when the name is Chinese.
        ::CreateDirectoryW(core::platform::wideFromUtf8(folder).c_str(), nullptr);
        std::ifstream certificate(store::filePath(given("QUARVEL_TEST_ROOT_CERT")),
                                  std::ios::binary);
        write("root.crt", std::string(std::istreambuf_iterator<char>(certificate),
                                      std::istreambuf_iterator<char>()));
        // The certificate's path with Windows' backslashes, each an escape in a quoted value.
        const std::string server =
            given("QUARVEL_TEST_SERVER") + " sslmode=" + sslmode +
            (sslmode == "verify-ca"
                 ? " sslrootcert=" + conninfoValue(backslashed(folder + "root.crt"))
                 : std::string());
        write("Contest.ini", "[Contest]\r\nServer=" + server + "\r\nSeat=" + seat +
                                 "\r\nPasswordFile=Contest.pgpass\r\n");
        write("Contest.pgpass", "*:*:*:" + seat + ":" + password + "\n");
        settings = *readContestSettings(folder);
    }

    void write(const std::string& file, const std::string& bytes) const
    {
        std::ofstream(store::filePath(folder + file), std::ios::binary) << bytes;
    }
};

class SeatOnWindows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_organiser = std::make_unique<PgConnection>(given("QUARVEL_TEST_ORGANISER"),
                                                     PgConnection::Keywords{},
                                                     PgConnection::Keywords{}, "组织者");
        migrateHall(*s_organiser);
    }
    static void TearDownTestSuite() { s_organiser.reset(); }

    static std::unique_ptr<PgConnection> s_organiser;
};

std::unique_ptr<PgConnection> SeatOnWindows::s_organiser;

TEST_F(SeatOnWindows, LogsInOverTlsBySramFromAFolderNamedInChinese)
{
    const std::string password = makeSeat(*s_organiser, "W01");
    const SeatFolder pc("W01", password, "成绩 文件夹 一号");
    ASSERT_EQ(pc.settings.passwordFile, pc.folder + "Contest.pgpass");

    const std::unique_ptr<PgConnection> seat = connectSeat(pc.settings);
    PgResult who = seat->exec("SELECT current_user, s.ssl, s.version FROM pg_stat_ssl s"
                              " WHERE s.pid = pg_backend_pid()");
    ASSERT_EQ(who.rows(), 1);
    EXPECT_EQ(who.text(0, 0), "W01");
    EXPECT_EQ(who.text(0, 1), "t");
    EXPECT_EQ(who.text(0, 2), "TLSv1.3");
    PgResult stored = s_organiser->exec(
        "SELECT rolpassword LIKE 'SCRAM-SHA-256$%' FROM pg_authid WHERE rolname = 'W01'");
    EXPECT_EQ(stored.text(0, 0), "t");
}

/** Waits (a minute at most) until `done` holds; false when it never did. */
template <typename Done> bool eventually(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

/** A test of `name` finished now, stored in the PC's History.db, sent by its sender; its id. */
std::string sendFinishedTest(const SeatFolder& pc, const std::string& name)
{
    const std::string history = pc.folder + "History.db";
    core::FinishedTest finished = testing::sampleTest(core::randomUuid(), name);
    finished.finishedUtc = core::isoUtc(core::SystemUtcClock().unixMilliseconds());
    finished.startedUtc = finished.finishedUtc;
    store::HistoryStore(history).append(finished);
    std::mutex mutex;
    HallStatus last;
    {
        HallSender sender(pc.settings, history, [&](const HallStatus& status) {
            std::lock_guard lock(mutex);
            last = status;
        });
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(mutex);
            return (last.connected && last.waiting == 0) || !last.problem.empty();
        })) << "the sender never reported";
    }
    EXPECT_EQ(last.problem, "");
    EXPECT_EQ(last.waiting, 0);
    return finished.id;
}

TEST_F(SeatOnWindows, SendsAFinishedTestThatTheOrganiserReads)
{
    const std::string password = makeSeat(*s_organiser, "W02");
    const SeatFolder pc("W02", password, "成绩 文件夹 二号");
    const std::string id = sendFinishedTest(pc, "张三");
    PgResult arrived = s_organiser->exec(
        "SELECT count(*) FROM quarvel_hall.results WHERE seat = 'W02' AND id = $1::uuid",
        PgParams{id});
    EXPECT_EQ(arrived.text(0, 0), "1");
}

TEST_F(SeatOnWindows, LogsInWhereContestIniAsksForTlsWithoutACertificate)
{
    const std::string password = makeSeat(*s_organiser, "W05");
    const SeatFolder pc("W05", password, "成绩 文件夹 五号", "require");
    const std::unique_ptr<PgConnection> seat = connectSeat(pc.settings);
    PgResult tls =
        seat->exec("SELECT current_user, s.ssl FROM pg_stat_ssl s WHERE s.pid = pg_backend_pid()");
    ASSERT_EQ(tls.rows(), 1);
    EXPECT_EQ(tls.text(0, 0), "W05");
    EXPECT_EQ(tls.text(0, 1), "t");
}

// The board's listener as the Windows build has it: it sleeps on the server's socket and its
// stop through the same wait, so a sent result reaches it by its notice, and it goes at once.
TEST_F(SeatOnWindows, TheHallsListenerReceivesASentResultAndStopsAtOnce)
{
    const std::string password = makeSeat(*s_organiser, "W06");
    const SeatFolder pc("W06", password, "成绩 文件夹 六号");
    std::mutex mutex;
    std::vector<HallRow> rows;
    std::string problem;
    auto listener =
        std::make_unique<HallListener>(given("QUARVEL_TEST_ORGANISER"), [&](HallUpdate update) {
            std::lock_guard lock(mutex);
            problem = update.problem;
            for (HallRow& row : update.rows)
                rows.push_back(std::move(row));
        });
    const std::string id = sendFinishedTest(pc, "李四");
    const auto received = [&]() -> std::optional<core::ReportedTest> {
        std::lock_guard lock(mutex);
        for (const HallRow& row : rows)
            if (row.row.id == id)
                return row.row;
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return received().has_value(); })) << problem;
    EXPECT_EQ(received()->name, "李四");
    EXPECT_EQ(received()->source, "大厅 W06");
    listener.reset(); // its thread asleep on the server, woken by the stop
    EXPECT_EQ(problem, "");
}

TEST_F(SeatOnWindows, AStatementWaitingOnTheServerGivesUpOnItsStop)
{
    SocketWake stop(SocketWake::Holds::forGood);
    PgConnection organiser(given("QUARVEL_TEST_ORGANISER"),
                           {{"application_name", "quarvel-windows-stop"}}, {}, "组织者", &stop);
    std::string failure;
    std::thread asking([&] {
        try {
            organiser.exec("SELECT pg_sleep(600)");
        } catch (const HallError& error) {
            failure = error.what();
        }
    });
    const auto asleep = [&] {
        return s_organiser
                   ->exec("SELECT count(*) FROM pg_stat_activity WHERE application_name ="
                          " 'quarvel-windows-stop' AND state = 'active'")
                   .text(0, 0) == "1";
    };
    EXPECT_TRUE(eventually(asleep)) << "the statement never reached the server";
    stop.give();
    asking.join(); // well before the statement's ten minutes
    EXPECT_NE(failure.find("已停止"), std::string::npos) << failure;
    s_organiser->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                      " WHERE application_name = 'quarvel-windows-stop'");
}

TEST_F(SeatOnWindows, HearsANoticeAndAWakeWhileWaitingOnTheServer)
{
    const std::string password = makeSeat(*s_organiser, "W03");
    const SeatFolder pc("W03", password, "成绩 文件夹 三号");
    const std::unique_ptr<PgConnection> seat = connectSeat(pc.settings);
    seat->exec("LISTEN quarvel_windows_test");
    SocketWake wake;

    // A wake from another thread ends a wait on the quiet server at once.
    std::thread waker([&] { wake.give(); });
    const SocketWake::Waited woken = wake.wait(libpq().PQsocket(seat->handle()), 30'000);
    waker.join();
    EXPECT_TRUE(woken.woken);

    s_organiser->exec("NOTIFY quarvel_windows_test, '甲'");
    std::string payload;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (payload.empty() && std::chrono::steady_clock::now() < deadline) {
        const SocketWake::Waited waited = wake.wait(libpq().PQsocket(seat->handle()), 1000);
        if (!waited.socketReady)
            continue;
        ASSERT_EQ(libpq().PQconsumeInput(seat->handle()), 1);
        while (PGnotify* notify = libpq().PQnotifies(seat->handle())) {
            payload = notify->extra;
            libpq().PQfreemem(notify);
        }
    }
    EXPECT_EQ(payload, "甲");
}

TEST_F(SeatOnWindows, RefusesAFolderThatTheCodePageCannotSpell)
{
    const std::string password = makeSeat(*s_organiser, "W04");
    // Thai has no form in code page 936: libpq could not open the password file there.
    const SeatFolder pc("W04", password, "成绩 ไทย");
    try {
        connectSeat(pc.settings);
        FAIL() << "a folder the code page cannot spell was handed to libpq";
    } catch (const HallError& error) {
        EXPECT_EQ(error.kind(), HallError::Kind::Settings);
        EXPECT_NE(std::string(error.what()).find("代码页 (936)"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace quarvel::hall
