// A test's keystroke log on the contest hall's real server: it arrives byte for byte and comes
// back to the board, the server itself holds a seat to the log's bound, and an older hall
// takes the column on when it is set up again.
#include "board/reported_line.h"
#include "board/verdict.h"
#include "core/ansi_text.h"
#include "core/keystroke_log.h"
#include "core/sha256.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"
#include "hall/hall_schema.h"
#include "hall/hall_sender.h"
#include "store/history_store.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/plausible_row.h"
#include "tests/hall/status_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace quarvel;
using namespace quarvel::testing;
using hall::HallSender;
using hall::PgConnection;

namespace {

/** A log of a few keys, a correction and a commit, in code page 936: bytes that are no UTF-8. */
std::string typedLog()
{
    core::KeystrokeLog log;
    log.record(0, {0, 0, "\xB4\xF2", core::EditRoute::InputMethodCommit}); // 打
    log.record(180, {2, 0, "a", core::EditRoute::Key});
    log.record(400, {2, 1, "b", core::EditRoute::Key});
    log.record(9000, {3, 0, "\xD7\xD6\xB7\xFB", core::EditRoute::InputMethodCommit}); // 字符
    return log.bytes();
}

/** `size` bytes of every value in turn: NULs, high bytes, and no text in any encoding. */
std::string everyByte(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

/** Sends what waits in the PC's history, until nothing does. */
void sendAll(const HallPc& pc)
{
    StatusLog log;
    HallSender sender(pc.settings, pc.history(), log.report());
    ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; })) << log.last().problem;
}

/** The hall's row of the test, as the board reads it. */
std::optional<core::ReportedTest> boardsRow(const std::string& database, const std::string& id)
{
    for (hall::HallRow& row : hall::readHallOnce(cluster().admin(database)).rows)
        if (row.row.id == id)
            return std::move(row.row);
    return std::nullopt;
}

TEST(HallKeystrokeLog, AFinishedTestsLogArrivesByteForByteAndComesBackToTheBoard)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"LG1"});
    const HallPc& pc = *pcs[0];
    core::FinishedTest typed = finishedTest("日志");
    typed.keystrokeLog = typedLog();
    typed.sampleSha256 = core::sha256Hex("打字的范文");
    // One at the bound itself: the most a writer keeps, and so the most the server takes.
    core::FinishedTest longest = finishedTest("最长");
    longest.keystrokeLog = everyByte(core::kLongestKeystrokeLog);
    core::FinishedTest none = finishedTest("无记录");
    none.sampleSha256.clear();
    {
        store::HistoryStore history(pc.history());
        for (const core::FinishedTest* test : {&typed, &longest, &none})
            history.append(*test);
    }
    sendAll(pc);

    PgConnection admin(cluster().admin(database));
    for (const core::FinishedTest* test : {&typed, &longest, &none}) {
        SCOPED_TRACE(test->name);
        // On the server, compared by the server: the bytes as they were, none more or less.
        EXPECT_EQ(admin
                      .exec("SELECT keystroke_log = $2::bytea, octet_length(keystroke_log)"
                            " FROM quarvel_hall.results WHERE id = $1::uuid",
                            hall::PgParams{test->id, byteaLiteral(test->keystrokeLog)})
                      .text(0, 0),
                  "t");
        const std::optional<core::ReportedTest> row = boardsRow(database, test->id);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->keystrokeLog == test->keystrokeLog)
            << row->keystrokeLog.size() << " bytes back of " << test->keystrokeLog.size();
        EXPECT_EQ(row->sampleSha256, test->sampleSha256);
    }
}

TEST(HallKeystrokeLog, ARowASeatWritesByHandIsNeverVerified)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"LG3"});
    // The board knows the sample the rows name: what it cannot know is that no one typed them.
    board::SampleFolders samples;
    const std::string digest =
        samples.addFileBytes(core::ansiFromUtf8("打字的范文，一字一字地打。"));
    PgConnection seat = seatLogin(*pcs[0]);
    const std::string sample = "'" + digest + "'";
    seat.exec(plausibleInsert({{"sample_sha256", sample}}));
    // Another test's real log, under figures of the seat's own.
    seat.exec(plausibleInsert({{"sample_sha256", sample},
                               {"keystroke_log", "'" + byteaLiteral(typedLog()) + "'::bytea"}}));

    const auto rows = hall::readHallOnce(cluster().admin(database)).rows;
    ASSERT_EQ(rows.size(), 2u);
    for (const hall::HallRow& row : rows) {
        board::BoardRow line = board::boardRowOf(row.row);
        const bool logged = !line.keystrokeLog.empty();
        board::checkLine(line, samples);
        const std::string verdict = board::verdictText(line.verdict);
        SCOPED_TRACE(verdict);
        EXPECT_EQ(line.verdict.kind,
                  logged ? board::VerdictKind::Mismatch : board::VerdictKind::Unverifiable);
    }
}

TEST(HallKeystrokeLog, TheServerRefusesASeatsLogOverTheBound)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"LG2"});
    PgConnection seat = seatLogin(*pcs[0]);
    const std::string bound = std::to_string(core::kLongestKeystrokeLog);
    // The seat's own login, as psql with the seat's password file would send it.
    EXPECT_NO_THROW(seat.exec(
        plausibleInsert({{"keystroke_log", "decode(repeat('ab', " + bound + "), 'hex')"}})));
    EXPECT_THROW(seat.exec(plausibleInsert(
                     {{"keystroke_log", "decode(repeat('ab', " + bound + " + 1), 'hex')"}})),
                 hall::HallError);
    EXPECT_EQ(seat.lastState(), "23514") << "refused by the server's check";
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 1);
    EXPECT_EQ(count(database, "SELECT max(octet_length(keystroke_log)) FROM quarvel_hall.results"),
              static_cast<long long>(core::kLongestKeystrokeLog));

    // A PC's history holding a longer one (made by hand): set aside, the others still go.
    const HallPc& pc = *pcs[0];
    core::FinishedTest tooLong = finishedTest("过长");
    tooLong.keystrokeLog = everyByte(core::kLongestKeystrokeLog + 1);
    {
        store::HistoryStore history(pc.history());
        history.append(tooLong);
        history.append(finishedTest("正常"));
    }
    StatusLog log;
    HallSender sender(pc.settings, pc.history(), log.report());
    ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; })) << log.last().problem;
    EXPECT_EQ(log.last().setAside, 1);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 2);
}

TEST(HallKeystrokeLog, AHallOfThePreviousVersionMigratesForwardKeepingItsRows)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"LG3"});
    const HallPc& pc = *pcs[0];
    // The hall as the version before the log left it: no column for the log, nor a right to
    // it, nor the rounds that came after.
    withoutRounds(database);
    PgConnection admin(cluster().admin(database));
    admin.exec("ALTER TABLE quarvel_hall.results DROP COLUMN keystroke_log");
    admin.exec("UPDATE quarvel_hall.schema_version SET version = 3");
    PgConnection seat = seatLogin(pc);
    seat.exec(plausibleInsert());
    EXPECT_THROW(seat.exec(plausibleInsert({{"keystroke_log", "'\\x00'::bytea"}})),
                 hall::HallError);

    // A PC of this program says what the organiser has to do, and sends nothing yet.
    store::HistoryStore(pc.history()).append(finishedTest("等待"));
    {
        StatusLog log;
        HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] {
            return log.last().problem.find("--hall-setup") != std::string::npos;
        })) << log.last().problem;
        EXPECT_EQ(log.last().waiting, 1);
    }

    hall::migrateHall(admin);
    EXPECT_EQ(count(database, "SELECT version FROM quarvel_hall.schema_version"),
              hall::kHallVersion);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 1);
    EXPECT_EQ(count(database, "SELECT octet_length(keystroke_log) FROM quarvel_hall.results"), 0)
        << "a row from before has no log";
    EXPECT_NO_THROW(seat.exec(plausibleInsert({{"keystroke_log", "'\\x00ff'::bytea"}})));
    EXPECT_THROW(
        seat.exec(plausibleInsert(
            {{"keystroke_log", "decode(repeat('00', " + std::to_string(core::kLongestKeystrokeLog) +
                                   " + 1), 'hex')"}})),
        hall::HallError);
    sendAll(pc);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"), 3);
    EXPECT_EQ(hall::readHallOnce(cluster().admin(database)).rows.size(), 3u);
}

} // namespace
