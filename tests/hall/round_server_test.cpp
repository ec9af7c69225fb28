// Contest rounds on the real server: what the organiser's board may create, end and extend,
// and what a seat's login may see and write, tried through psql with the seat's own password
// file, the way anyone holding a PC's files could.
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "core/test_length.h"
#include "core/text_file.h"
#include "core/typist_name.h"
#include "hall/contest_round.h"
#include "hall/hall_error.h"
#include "hall/pg_connection.h"
#include "tests/hall/hall_fixture.h"
#include "tests/support/temp_folder.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace quarvel;
using namespace quarvel::testing;
using hall::PgConnection;
using hall::PgParams;

namespace {

/** A sample of the hall's own words, in code page 936 as a typist's sample file holds it. */
const std::string kSample = "\xC7\xEF\xB7\xE7\xC7\xE5\xA3\xAC\xC7\xEF\xD4\xC2\xC3\xF7\xA1\xA3"
                            "The quick brown fox jumps over the lazy dog.\r\n";

// Gives the plan that the tests vary: five minutes on kSample. Without `startsAtMs` the server
// starts the round when it is created, and without a roster the round is open to every seat. Later
// checks count from the five minutes (extended by 3 they expect 8), so a change here reaches them.
hall::RoundPlan planOf(const std::string& title, std::optional<std::int64_t> startsAtMs,
                       std::vector<hall::RosterEntry> roster = {})
{
    hall::RoundPlan plan;
    plan.title = title;
    plan.sampleName = "秋风.txt";
    plan.sampleBytes = kSample;
    plan.minutes = 5;
    plan.startsAtMs = startsAtMs;
    plan.roster = std::move(roster);
    return plan;
}

// Asks for one round's text on both sides of its start, once by plain SQL through psql and once by
// the program's own question, and then for the text of a round ended before it began. Every time
// compared is read from the server, whose clock decides.
TEST(RoundRights, ASeatGetsTheTextOnlyOnceTheServersClockHasPassedTheStart)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"R01"});
    const HallPc& pc = *pcs[0];
    PgConnection organiser(cluster().admin(database));
    // The six seconds must cover creating the round and every check made before the start.
    const std::int64_t startsAt = serverNowMs(database) + 6000;
    const std::string id = hall::createRound(organiser, planOf("第一轮", startsAt));
    const std::string ofRound = " WHERE round_id = '" + id + "'";

    // Before the start the round is there to see, its text is not.
    const PsqlRun round = psqlAs(pc, "SELECT title, minutes FROM quarvel_hall.rounds");
    EXPECT_EQ(round.exitCode, 0) << round.output;
    EXPECT_EQ(round.output, "第一轮|5");
    const PsqlRun early = psqlAs(pc, "SELECT count(*) FROM quarvel_hall.round_samples" + ofRound);
    // The query succeeds and finds nothing: a text that is not due is a row the seat cannot see,
    // not a refused statement.
    EXPECT_EQ(early.exitCode, 0) << early.output;
    EXPECT_EQ(early.output, "0") << "the text reached a seat before the start";
    // The program's own ask says "not yet" with the server's clock, to wait by.
    PgConnection seat = seatLogin(pc);
    const hall::SampleAnswer notYet = hall::askRoundSample(seat, id);
    EXPECT_FALSE(notYet.sampleBytes);
    EXPECT_LT(notYet.serverNowMs, startsAt);
    // The lower bound shows that the answer carries a real reading of the clock: a zero or a time
    // in seconds would also be below the start.
    EXPECT_GT(notYet.serverNowMs, startsAt - 60'000);
    // Read after the early checks, this tells a slow machine from a leak: if the start has already
    // passed here, a text seen above may have been given in its time.
    EXPECT_LT(serverNowMs(database), startsAt) << "the machine was too slow to tell";

    // After it, by the server's clock, the text is there, byte for byte.
    ASSERT_TRUE(eventually([&] { return serverNowMs(database) > startsAt; }, 20));
    const PsqlRun text = psqlAs(pc, "SELECT sample FROM quarvel_hall.round_samples" + ofRound);
    EXPECT_EQ(text.exitCode, 0) << text.output;
    // psql prints the bytes as text, so they are compared with the literal form of the sample; the
    // program's answer below is compared with the raw bytes.
    EXPECT_EQ(text.output, byteaLiteral(kSample));
    const hall::SampleAnswer started = hall::askRoundSample(seat, id);
    EXPECT_EQ(started.sampleBytes, kSample);
    EXPECT_GE(started.serverNowMs, startsAt);

    // A round ended before its start never gives its text.
    const std::int64_t cancelledStart = serverNowMs(database) + 1000;
    const std::string cancelled =
        hall::createRound(organiser, planOf("取消的一轮", cancelledStart));
    // Has to reach the server within the second before the planned start, or this would be a round
    // ended while running and not one cancelled.
    hall::endRound(organiser, cancelled);
    // Waits until the planned start has passed; before it, a count of 0 would only show that the
    // text was not due yet.
    ASSERT_TRUE(eventually([&] { return serverNowMs(database) > cancelledStart; }, 10));
    EXPECT_EQ(psqlAs(pc, "SELECT count(*) FROM quarvel_hall.round_samples WHERE round_id = '" +
                             cancelled + "'")
                  .output,
              "0");
}

// Puts the program's question, which the server may hold until the start, to three rounds over one
// seat's connection: one too far off to be held for, one near, and one ended during the hold. The
// last argument says whether the server may hold the question; with false it answers at once.
TEST(RoundRights, AHeldQuestionIsAnsweredAtTheStartByTheServersClockAndNeverEarlier)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"R01"});
    PgConnection organiser(cluster().admin(database));
    PgConnection seat = seatLogin(*pcs[0]);

    // Further off than the server holds a question: answered at once, "not yet".
    const std::int64_t farStart = serverNowMs(database) + 8000;
    // Eight seconds have to be more than kLongestStartHold by a margin that covers creating the
    // round and asking. If that constant grows near 8000 ms, this start must move further off.
    const std::string far = hall::createRound(organiser, planOf("远", farStart));
    const hall::SampleAnswer notHeld = hall::askRoundSampleAtStart(seat, far, true);
    EXPECT_FALSE(notHeld.sampleBytes);
    // The answer's clock is still more than the longest hold away from the start, so the server
    // was right not to wait.
    EXPECT_LT(notHeld.serverNowMs, farStart - hall::kLongestStartHold.count());

    // Within it: held, and answered with the text once the server's clock is at the start.
    const std::int64_t nearStart = serverNowMs(database) + 1200;
    const std::string near = hall::createRound(organiser, planOf("近", nearStart));
    // Asked without a hold inside the 1200 ms before the start, so the round must be created and
    // this answer back within that time. It shows that the text below comes from waiting and was
    // not there already.
    EXPECT_FALSE(hall::askRoundSampleAtStart(seat, near, false).sampleBytes)
        << "the text before the start";
    const hall::SampleAnswer held = hall::askRoundSampleAtStart(seat, near, true);
    EXPECT_EQ(held.sampleBytes, kSample);
    EXPECT_GE(held.serverNowMs, nearStart);
    // The window is one second: with a start at 1200 ms on the test's count, the answer has to
    // carry a time from 1200 up to but not including 2200.
    EXPECT_LT(held.serverNowMs, nearStart + 1000) << "held past the start";

    // A round ended while the question is held gives no text at its start.
    const std::int64_t endedStart = serverNowMs(database) + 1500;
    const std::string ended = hall::createRound(organiser, planOf("取消", endedStart));
    // The question below blocks this thread until it is answered, so the round is ended from a
    // second one, over a connection of its own. It waits 300 ms of the 1500 to let the question
    // reach the server first.
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PgConnection board(cluster().admin(database));
        hall::endRound(board, ended);
    });
    const hall::SampleAnswer cancelled = hall::askRoundSampleAtStart(seat, ended, true);
    ender.join();
    EXPECT_FALSE(cancelled.sampleBytes);
    // Ending the round does not cut the hold short: the answer still comes at the planned start,
    // only without the text.
    EXPECT_GE(cancelled.serverNowMs, endedStart);
}

// Sets an open round beside one with a roster and tries them as three seats: two on the roster,
// one not. Reading is limited by rows, so a seat's query succeeds and leaves out what is not its
// own; forbidden writing fails with an error. The superuser's counts then show what the tables
// really hold.
TEST(RoundRights, ASeatSeesItsOwnRoundsAndRosterLinesAndWritesOnlyItsOwnStartAndProgress)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"S01", "S02", "S03"});
    const HallPc& s01 = *pcs[0];
    const HallPc& s02 = *pcs[1];
    const HallPc& s03 = *pcs[2];
    PgConnection organiser(cluster().admin(database));
    // Both rounds start at once, so a text that a seat does not get is withheld for the roster and
    // not for the time.
    const std::int64_t now = serverNowMs(database);
    const std::string open = hall::createRound(organiser, planOf("公开赛", now));
    const std::string listed = hall::createRound(
        organiser, planOf("一二班赛", now, {{"S01", "张三", "一班"}, {"S02", "李四", "二班"}}));

    // A roster's round is seen by the seats it names; each sees its own line only.
    EXPECT_EQ(psqlAs(s03, "SELECT count(*) FROM quarvel_hall.rounds").output, "1");
    // S03 is on no roster. It does not learn who is on the other round's list, and gets no error
    // that would tell it there is one.
    EXPECT_EQ(psqlAs(s03, "SELECT count(*) FROM quarvel_hall.round_roster").output, "0");
    EXPECT_EQ(psqlAs(s03, "SELECT count(*) FROM quarvel_hall.round_samples").output, "1")
        << "only the open round's text";
    // S01 sees the open round and the one whose roster names it, two in all, where S03 sees one.
    EXPECT_EQ(psqlAs(s01, "SELECT count(*) FROM quarvel_hall.rounds").output, "2");
    EXPECT_EQ(psqlAs(s01, "SELECT seat, name, group_name FROM quarvel_hall.round_roster").output,
              "S01|张三|一班");

    // Rounds are the organiser's: no seat changes or removes one.
    for (const std::string& sql :
         {std::string("UPDATE quarvel_hall.rounds SET minutes = 99"),
          std::string("DELETE FROM quarvel_hall.rounds"),
          std::string("UPDATE quarvel_hall.round_samples SET sample = '\\x00'"),
          std::string("INSERT INTO quarvel_hall.rounds (title, sample_name, sample_sha256,"
                      " minutes, starts_at) VALUES ('x', 'x', repeat('a', 64), 1, now())"),
          "INSERT INTO quarvel_hall.round_roster (round_id, seat, name) VALUES ('" + listed +
              "', 'S03', 'x')"}) {
        SCOPED_TRACE(sql);
        const PsqlRun run = psqlAs(s03, sql);
        EXPECT_NE(run.exitCode, 0) << run.output;
        // An exit code alone would also come from a mistake in the SQL; the words show that the
        // statement was refused for want of the right.
        EXPECT_NE(run.output.find("permission denied"), std::string::npos) << run.output;
    }
    EXPECT_EQ(count(database, "SELECT min(minutes) FROM quarvel_hall.rounds"), 5);

    // Its own start once, its own progress replaced; another seat's never.
    const std::string start = "INSERT INTO quarvel_hall.round_starts (round_id, started_at)"
                              " VALUES ('" +
                              open + "', clock_timestamp())";
    // The statement leaves out the seat, which the server fills in from the login. A seat
    // therefore has no say in whose start it records.
    EXPECT_EQ(psqlAs(s02, start).exitCode, 0);
    // A plain INSERT fails the second time. The program's recordRoundStart, tried in the tests
    // further down, takes a repeat without an error and keeps the first.
    EXPECT_NE(psqlAs(s02, start).exitCode, 0) << "a second start";
    const std::string progress = "INSERT INTO quarvel_hall.round_progress (round_id,"
                                 " typed_bytes, correct_bytes, wrong_bytes, keystroke_log)"
                                 " VALUES ('" +
                                 open + "', 10, 9, 1, 'log')";
    EXPECT_EQ(psqlAs(s02, progress).exitCode, 0);
    // S01 names itself in the two INSERTs and is refused all the same: the seat column is not a
    // seat's to write, whatever the value. The same holds for sent_at, the time of a report.
    for (const std::string& sql :
         {"INSERT INTO quarvel_hall.round_starts (round_id, seat, started_at) VALUES ('" + open +
              "', 'S01', clock_timestamp())",
          "INSERT INTO quarvel_hall.round_progress (round_id, seat, typed_bytes, correct_bytes,"
          " wrong_bytes) VALUES ('" +
              open + "', 'S01', 1, 1, 0)",
          std::string("DELETE FROM quarvel_hall.round_progress"),
          std::string("UPDATE quarvel_hall.round_progress SET sent_at = now()")}) {
        SCOPED_TRACE(sql);
        const PsqlRun run = psqlAs(s01, sql);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("permission denied"), std::string::npos) << run.output;
    }
    // Another seat's row is not there to change, nor to see.
    EXPECT_EQ(psqlAs(s01, "UPDATE quarvel_hall.round_progress SET typed_bytes = 0,"
                          " correct_bytes = 0, wrong_bytes = 0 RETURNING seat")
                  .output,
              "");
    // The UPDATE before this was allowed as a statement but met no row, hence its empty answer
    // instead of "permission denied". Here too the row of S02 is simply not there for S01.
    EXPECT_EQ(psqlAs(s01, "SELECT count(*) FROM quarvel_hall.round_progress").output, "0");
    EXPECT_EQ(psqlAs(s01, "SELECT count(*) FROM quarvel_hall.round_starts").output, "0");
    // Read as the superuser, who sees all rows: the 10 bytes S02 reported have survived the UPDATE
    // to 0 tried by S01.
    EXPECT_EQ(count(database, "SELECT typed_bytes FROM quarvel_hall.round_progress"), 10);
    // A round the seat is not in is none of its business.
    const PsqlRun outside =
        psqlAs(s03, "INSERT INTO quarvel_hall.round_starts (round_id, started_at) VALUES ('" +
                        listed + "', clock_timestamp())");
    EXPECT_NE(outside.exitCode, 0) << outside.output;
    // One start and one progress row, both of S02, are all that the attempts above have left.
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_starts"), 1);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_progress"), 1);
}

// One plan that differs from a good one in a single point, with a piece of the message that shows
// it was refused for that point and not for another.
struct RefusedPlan
{
    const char* row;
    hall::RoundPlan plan;
    std::string named; ///< what the error must say
};

// Changes a valid plan in one way for each row, so that each refusal has one possible cause, and
// checks at the end that none of the attempts wrote anything.
TEST(RoundPlans, EachPlanTheBoardMustNotMakeIsRefusedByName)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"P01", "P02"});
    PgConnection organiser(cluster().admin(database));
    const std::int64_t now = serverNowMs(database);
    // Builds the valid plan afresh for each row, applies the change and returns it, so no change
    // carries over to the next row. The start lies a minute ahead to stay in the future while all
    // the rows are tried.
    const auto with = [&](auto change) {
        hall::RoundPlan plan = planOf("决赛", now + 60'000, {{"P01", "张三", "一班"}});
        change(plan);
        return plan;
    };
    // Limits are tried one step beyond: 201 characters where 200 are allowed, one byte more than
    // kLargestTextFile, one minute more than kLongestTestMinutes. A changed limit then moves the
    // row with it where the constant is used, but not for the 200.
    const RefusedPlan rows[] = {
        {"robustness: an empty title", with([](auto& p) { p.title = ""; }), "标题"},
        {"robustness: a title of spaces", with([](auto& p) { p.title = "  "; }), "标题"},
        {"robustness: a title too long", with([](auto& p) { p.title = std::string(201, 'x'); }),
         "200"},
        {"robustness: a title that is no UTF-8", with([](auto& p) { p.title = "\xB1\xEA\xCC"; }),
         "UTF-8"},
        {"robustness: an empty sample", with([](auto& p) { p.sampleBytes = ""; }), "空"},
        {"robustness: a sample larger than the box takes",
         with([](auto& p) { p.sampleBytes = std::string(core::kLargestTextFile + 1, 'a'); }),
         "太大"},
        {"robustness: a sample with no text", with([](auto& p) { p.sampleBytes = " \r\n\r\n"; }),
         "没有文字"},
        {"robustness: no minutes", with([](auto& p) { p.minutes = 0; }), "分钟"},
        {"robustness: minutes below nothing", with([](auto& p) { p.minutes = -5; }), "分钟"},
        {"robustness: more minutes than a test has",
         with([](auto& p) { p.minutes = core::kLongestTestMinutes + 1; }), "分钟"},
        {"robustness: a start two minutes ago",
         with([&](auto& p) { p.startsAtMs = now - 120'000; }), "已经过去"},
        {"robustness: a seat twice in the roster", with([](auto& p) {
             // P01 is on the valid plan's roster already, so this second line makes the repeat,
             // though its name differs.
             p.roster.push_back({"P01", "李四", ""});
         }),
         "两次"},
        {"robustness: a seat the hall does not have", with([](auto& p) {
             // The hall of this test was made with P01 and P02 only. The name is well formed, so
             // it is refused for being unknown.
             p.roster.push_back({"P09", "李四", ""});
         }),
         "P09"},
        {"robustness: a seat in lower case", with([](auto& p) {
             // Differs from an existing seat only in case. The message has to offer the right
             // spelling, P02, which is more than saying that the seat is unknown.
             p.roster.push_back({"p02", "李四", ""});
         }),
         "区分大小写, 大厅里有 P02"},
        {"robustness: a roster line with no name", with([](auto& p) {
             // A name of one space counts as no name.
             p.roster.push_back({"P02", " ", ""});
         }),
         "没有姓名"},
        {"robustness: a seat that is no seat name", with([](auto& p) {
             // The space inside makes it no seat name at all, which is a different refusal from
             // that of P09.
             p.roster.push_back({"P 02", "李四", ""});
         }),
         "P 02"},
        {"robustness: a name with an invisible character", with([](auto& p) {
             // U+200B is a zero-width space: on the screen the name would look the same as one
             // without it.
             p.roster.push_back({"P02", "李\u200B四", ""});
         }),
         "看不见"},
        {"robustness: a group too long", with([](auto& p) {
             p.roster.push_back({"P02", "李四", std::string(201, 'g')});
         }),
         "组别"},
    };
    for (const RefusedPlan& row : rows) {
        SCOPED_TRACE(row.row);
        try {
            // Any exception other than a HallError is not caught here and would fail the whole
            // test.
            hall::createRound(organiser, row.plan);
            ADD_FAILURE() << "created";
        } catch (const hall::HallError& error) {
            EXPECT_NE(std::string(error.what()).find(row.named), std::string::npos) << error.what();
        }
    }
    // A plan is stored in three tables. Looking at each of them shows that a plan refused for its
    // roster, say, has not left its round or its text behind.
    EXPECT_TRUE(hall::readRounds(organiser).empty()) << "a refused plan left a round";
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_samples"), 0);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_roster"), 0);
}

// Works as a member of quarvel_organiser over TCP with a password, not as the superuser, so it
// also shows that the role has the rights it needs. One round lies an hour ahead and one starts at
// once; both are then read, extended, ended and refused.
TEST(RoundPlans, AnOrganisersLoginCreatesExtendsAndEndsARoundAsPlanned)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"O01", "O02"});
    PgConnection admin(cluster().admin(database));
    // Roles belong to the whole server and not to one database, so the database's name is made
    // part of the role's to keep it apart from those of other tests.
    const std::string role = "organiser_" + database;
    admin.exec("CREATE ROLE " + role +
               " LOGIN PASSWORD 'organiser-pass' IN ROLE quarvel_organiser");
    PgConnection organiser(cluster().tcpServer(database),
                           {{"user", role}, {"password", "organiser-pass"}});

    const std::int64_t startsAt = serverNowMs(database) + 3'600'000;
    const std::string later = hall::createRound(
        organiser, planOf("下午赛", startsAt, {{"O02", "李四", "二班"}, {"O01", "张三", "一班"}}));
    // The server picks the start of a round planned without one; the readings before and after the
    // call are the bounds it must lie between.
    const std::int64_t before = serverNowMs(database);
    const std::string now = hall::createRound(organiser, planOf("现在赛", std::nullopt));
    const std::int64_t after = serverNowMs(database);

    const std::vector<hall::ContestRound> rounds = hall::readRounds(organiser);
    ASSERT_EQ(rounds.size(), 2u);
    // The order matters for the rest of the test: index 0 is the round an hour ahead and index 1
    // the running one, here and in every later reading.
    EXPECT_EQ(rounds[0].id, later) << "the latest start first";
    EXPECT_EQ(rounds[0].title, "下午赛");
    EXPECT_EQ(rounds[0].sampleName, "秋风.txt");
    EXPECT_EQ(rounds[0].sampleSha256, core::sha256Hex(kSample));
    EXPECT_EQ(rounds[0].minutes, 5);
    EXPECT_EQ(rounds[0].startsAtMs, startsAt);
    EXPECT_FALSE(rounds[0].endedAtMs);
    EXPECT_TRUE(rounds[0].hasRoster);
    EXPECT_EQ(rounds[1].id, now);
    EXPECT_GE(rounds[1].startsAtMs, before);
    EXPECT_LE(rounds[1].startsAtMs, after);
    // The organiser reads a round's text at any time: a board started afresh checks with it.
    EXPECT_EQ(hall::readRoundSample(organiser, later), kSample);
    // A well-formed id that no round has gives an empty answer, not an error.
    EXPECT_FALSE(hall::readRoundSample(organiser, "00000000-0000-4000-8000-000000000000"));
    EXPECT_FALSE(rounds[1].hasRoster);
    // The roster was given with O02 first and comes back in the order of the seats.
    EXPECT_EQ(hall::readRoster(organiser, later),
              (std::vector<hall::RosterEntry>{{"O01", "张三", "一班"}, {"O02", "李四", "二班"}}));
    EXPECT_TRUE(hall::readRoster(organiser, now).empty());

    // Adds to the minutes and does not replace them: 5 and 3 give 8 for the running round, 5 and 1
    // give 6 for the one not yet started.
    hall::extendRound(organiser, now, 3);
    hall::extendRound(organiser, later, 1);
    // False tells the caller that the round had not begun. It stays in the list as cancelled, with
    // the time it was ended.
    EXPECT_FALSE(hall::endRound(organiser, later)) << "not started yet: cancelled";
    // Taken after the call, so it is an upper bound for the recorded end; it also serves as the
    // present time for the state names.
    const std::int64_t ended = serverNowMs(database);
    const auto again = hall::readRounds(organiser);
    EXPECT_EQ(again[1].minutes, 8);
    EXPECT_FALSE(again[1].endedAtMs);
    EXPECT_EQ(again[0].minutes, 6);
    ASSERT_TRUE(again[0].endedAtMs);
    EXPECT_LE(*again[0].endedAtMs, ended);
    // The state follows from the round and the time passed in: an end before the start reads as
    // cancelled, while a round past its start, with its 8 minutes not over, reads as running.
    EXPECT_STREQ(hall::roundStateName(again[0], ended), "已取消");
    EXPECT_STREQ(hall::roundStateName(again[1], ended), "进行中");

    // Passes when the call throws a HallError that contains `named`; a call that goes through is
    // recorded as a failure and the test carries on.
    const auto refused = [&](const std::function<void()>& call, const std::string& named) {
        try {
            call();
            ADD_FAILURE() << "taken: " << named;
        } catch (const hall::HallError& error) {
            EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
    };
    refused([&] { hall::endRound(organiser, later); }, "已经结束");
    refused([&] { hall::extendRound(organiser, later, 5); }, "已经结束");
    refused([&] { hall::extendRound(organiser, now, 0); }, "分钟");
    // The sum is what counts: the round has 8 minutes, so adding the longest test there is goes
    // over the limit.
    refused([&] { hall::extendRound(organiser, now, core::kLongestTestMinutes); }, "太长");
    // Two kinds of wrong id: text that is no UUID at all, and below it a proper UUID that no round
    // has. Both are named in the error, so an organiser can see what was typed.
    refused([&] { hall::endRound(organiser, "not-a-round"); }, "not-a-round");
    refused([&] { hall::endRound(organiser, "00000000-0000-0000-0000-000000000000"); },
            "00000000-0000-0000-0000-000000000000");
    // Still 8, so neither of the refused extensions of this round has changed it.
    EXPECT_EQ(hall::readRounds(organiser)[1].minutes, 8);
}

// Uses a round without a roster, where the board can learn a typist's name only from the seat's
// start. Wrong names are tried first, then a good one, a second one, and the ways round the first:
// changing it afterwards and writing it for another seat.
TEST(RoundProgress, ASeatsStartNamesItsTypistOnceAndForItsOwnRowOnly)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"Q05", "Q06"});
    PgConnection organiser(cluster().admin(database));
    const std::int64_t startsAt = serverNowMs(database);
    const std::string id = hall::createRound(organiser, planOf("无名单", startsAt));
    auto seat = PgConnection(pcs[0]->settings.server,
                             {{"user", "Q05"}, {"passfile", pcs[0]->settings.passwordFile}});
    // Names no typist is given: too long, or hiding what they show.
    const std::string tooLong(core::kLongestName + 1, 'n');
    // The second name holds a zero-width space and the third U+202E, which turns the direction of
    // the text after it.
    for (const std::string& wrong :
         {tooLong, std::string("张\u200B三"), std::string("张\u202E三")}) {
        EXPECT_THROW(hall::recordRoundStart(seat, id, startsAt, wrong), hall::HallError);
        // 23514 is PostgreSQL's code for a violated check constraint, so the name reached the
        // server and the server refused it. The state is that of the connection's last statement
        // and must be read before the next.
        EXPECT_EQ(seat.lastState(), "23514");
    }
    // The refused attempts have recorded no start, so this is the first one and its name stands.
    hall::recordRoundStart(seat, id, startsAt, "张三");
    hall::recordRoundStart(seat, id, startsAt, "李四"); // the first start counts, its name too
    // Neither changed afterwards nor given for another seat.
    EXPECT_THROW(seat.exec("UPDATE quarvel_hall.round_starts SET name = '李四'"), hall::HallError);
    // 42501 is PostgreSQL's code for a missing privilege. A seat may insert its start but not
    // update it.
    EXPECT_EQ(seat.lastState(), "42501");
    // Q06 is a seat of this hall, so the refusal is not for an unknown name.
    EXPECT_THROW(seat.exec("INSERT INTO quarvel_hall.round_starts (round_id, seat, name)"
                           " VALUES ($1::uuid, 'Q06', '王五')",
                           PgParams{id}),
                 hall::HallError);
    EXPECT_EQ(seat.lastState(), "42501");

    const auto board = hall::readProgress(organiser, id);
    // One row only: the second start with its other name was dropped without a trace.
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].seat, "Q05");
    EXPECT_EQ(board[0].name, "张三");
}

// Follows one seat from its start through two reports to what the board reads. Along the way it
// tries what the server must refuse or correct: figures that do not add up, a log that is too
// long, a start dated too early, and a result naming a round that does not exist.
TEST(RoundProgress, ASeatsStartAndProgressReachTheBoardAsSent)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"Q01", "Q02"});
    PgConnection organiser(cluster().admin(database));
    const std::int64_t startsAt = serverNowMs(database);
    const std::string id = hall::createRound(organiser, planOf("进度", startsAt));
    auto seat = PgConnection(pcs[0]->settings.server,
                             {{"user", "Q01"}, {"passfile", pcs[0]->settings.passwordFile}});
    const auto mine = hall::currentRound(seat);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->round.id, id);
    // The round is open, so it has no roster line for this seat to be given.
    EXPECT_FALSE(mine->mine);
    ASSERT_TRUE(hall::roundSample(seat, id));
    EXPECT_EQ(*hall::roundSample(seat, id), kSample);

    // The times sent, 250 and 900 ms after the start, are not what the board is checked against
    // below: the server puts its own in their place.
    hall::recordRoundStart(seat, id, startsAt + 250, "");
    hall::recordRoundStart(seat, id, startsAt + 900, ""); // the first start counts
    // Filled with 300 bytes. From 256 on the cast wraps round, so every byte value occurs and 0 to
    // 43 occur twice; a log treated as text anywhere on its way would come back cut or changed.
    std::string log;
    for (int i = 0; i < 300; ++i)
        log += static_cast<char>(i); // NULs and high bytes
    hall::SeatProgress progress;
    progress.typedBytes = 12;
    progress.correctBytes = 10;
    progress.wrongBytes = 2;
    progress.keystrokeLog = log;
    hall::reportProgress(seat, id, progress);
    // The object is used again with its log unchanged, and the second report takes the place of
    // the first: the board has one row, with 20 typed bytes and not 32.
    progress.typedBytes = 20;
    progress.correctBytes = 17;
    progress.wrongBytes = 3;
    hall::reportProgress(seat, id, progress);
    EXPECT_THROW(hall::reportProgress(seat, id,
                                      [] {
                                          // Typed bytes have to be the sum of correct and wrong
                                          // ones, as 17 and 3 make 20 above. Here 5 are typed, 1
                                          // is correct and no wrong ones are given.
                                          hall::SeatProgress wrong;
                                          wrong.typedBytes = 5;
                                          wrong.correctBytes = 1;
                                          return wrong;
                                      }()),
                 hall::HallError)
        << "figures that do not add up";

    const auto board = hall::readProgress(organiser, id);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].seat, "Q01");
    // The start and its lateness are the server's, whatever time the seat wrote in it.
    EXPECT_GE(board[0].startedAtMs, startsAt);
    EXPECT_EQ(board[0].latenessMs, board[0].startedAtMs - startsAt);
    // Still the figures of the second report, so the refused one has not touched the row.
    EXPECT_EQ(board[0].typedBytes, 20);
    EXPECT_EQ(board[0].correctBytes, 17);
    EXPECT_EQ(board[0].wrongBytes, 3);
    EXPECT_EQ(board[0].keystrokeLog, log);
    EXPECT_GE(board[0].sentAtMs, startsAt);
    EXPECT_FALSE(board[0].logLeftOut);
    // A board following the race asks for the logs of later reports only: the figures come
    // always, the log only with a report after the time asked about.
    const auto unchanged = hall::readProgress(organiser, id, board[0].sentAtMs);
    // Asked with the very time of the last report, and "after" is strict, so the log is left out
    // while the row still comes with its figures.
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_TRUE(unchanged[0].logLeftOut);
    EXPECT_EQ(unchanged[0].keystrokeLog, "");
    EXPECT_EQ(unchanged[0].typedBytes, 20);
    EXPECT_EQ(unchanged[0].sentAtMs, board[0].sentAtMs);
    // One millisecond earlier the same report counts as later than the time asked about, and its
    // log is sent again.
    const auto moved = hall::readProgress(organiser, id, board[0].sentAtMs - 1);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FALSE(moved[0].logLeftOut);
    EXPECT_EQ(moved[0].keystrokeLog, log);

    // The log's bound is the server's as well as the program's.
    progress.keystrokeLog = std::string(core::kLongestKeystrokeLog + 1, 'k');
    EXPECT_THROW(hall::reportProgress(seat, id, progress), hall::HallError);
    // The check constraint's code shows that the report got as far as the server, whose own bound
    // refused it.
    EXPECT_EQ(seat.lastState(), "23514");
    // A start dated before the round's, as a PC with a wild clock would give it, is recorded
    // when the server heard it.
    auto other = PgConnection(pcs[1]->settings.server,
                              {{"user", "Q02"}, {"passfile", pcs[1]->settings.passwordFile}});
    const std::int64_t heardAfter = serverNowMs(database);
    hall::recordRoundStart(other, id, startsAt - 60'000, "");
    // Had the seat's time been believed, the lateness would be -60000 ms. It must be at least the
    // time that had passed since the round's start when the seat wrote.
    EXPECT_GE(count(database, "SELECT lateness_ms FROM quarvel_hall.round_starts"
                              " WHERE seat = 'Q02'"),
              heardAfter - startsAt);

    // A result names its round and its lateness.
    EXPECT_NO_THROW(seat.exec(
        "INSERT INTO quarvel_hall.results (id, name, started_utc, finished_utc, minutes,"
        " sample_digit, sample_sha256, typed_bytes, correct_bytes, wrong_bytes, score,"
        " chars_typed, chars_correct, speed, accuracy, host, typed_every_10s, status, round_id,"
        " start_lateness_ms) VALUES (gen_random_uuid(), 'x', now() - interval '1 minute', now(),"
        " 1, 0, '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '', 'finished', $1, 250)",
        PgParams{id}));
    // The first is no UUID, the second is one that names no round here. Neither result may be
    // stored, since no round could ever claim it.
    for (const char* wrong : {"not-a-uuid", "6F9619FF-8B86-D011-B42D-00CF4FC964FF"})
        EXPECT_THROW(seat.exec("INSERT INTO quarvel_hall.results (id, name, started_utc,"
                               " finished_utc, minutes, sample_digit, sample_sha256, typed_bytes,"
                               " correct_bytes, wrong_bytes, score, chars_typed, chars_correct,"
                               " speed, accuracy, host, typed_every_10s, status, round_id) VALUES"
                               " (gen_random_uuid(), 'x', now() - interval '1 minute', now(), 1,"
                               " 0, '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '', 'finished', $1)",
                               PgParams{std::string(wrong)}),
                     hall::HallError)
            << wrong;
}

/** quarvel-board with the arguments (each quoted for the shell), its exit code and output. */
PsqlRun board(const std::string& arguments)
{
    PsqlRun run;
    // Errors are joined to the normal output, so a test finds either in `output`. The arguments go
    // to the shell as they are: a caller has to quote paths and titles that hold spaces.
    FILE* pipe = ::popen(("'" + boardProgramPath() + "' " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    // Reads until the program closes its output, which has to come before pclose: that closes the
    // pipe, and a program still writing would be cut off.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code itself. A program ended by a signal becomes
    // -1, which matches none of the codes the tests expect.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Takes one round through its life with the program's commands, and after each reads the server
// directly, so that what the program prints is not the only witness. The exit codes are part of
// what is tested, since scripts go by them.
TEST(RoundCommandLine, TheBoardCreatesListsExtendsAndEndsARound)
{
    // The other tests do not need the program, so without it only those that run it are skipped.
    if (boardProgramPath().empty())
        GTEST_SKIP() << "quarvel-board is not given";
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"C01", "C02"});
    TempFolder work;
    work.write("秋风.txt", kSample);
    work.write("roster.csv", "\xEF\xBB\xBF座位,姓名,组别\r\nC01,张三,一班\r\nC02,李四,二班\r\n");
    // Begins with a space because it is put at the end of each command, and is quoted for the
    // shell as one argument.
    const std::string hall = " --hall '" + cluster().admin(database) + "'";
    const PsqlRun created =
        board("round create --title '冬季赛 第一轮' --sample '" + work.path("秋风.txt") +
              "' --minutes 10 --start " + "2099-12-17T09:00:00Z --roster " +
              work.path("roster.csv") + hall);
    ASSERT_EQ(created.exitCode, 0) << created.output;
    // The id is alone on the first line of the output, where a script can pick it up; the commands
    // below use it.
    const std::string id = created.output.substr(0, created.output.find('\n'));
    // A UUID in text is 36 characters: 32 hex digits and 4 hyphens. It is asserted because an id
    // that is something else would make every later command fail for no clear reason.
    ASSERT_EQ(id.size(), 36u) << created.output;
    PgConnection organiser(cluster().admin(database));
    const auto rounds = hall::readRounds(organiser);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].id, id);
    EXPECT_EQ(rounds[0].title, "冬季赛 第一轮");
    EXPECT_EQ(rounds[0].sampleName, "秋风.txt");
    EXPECT_EQ(rounds[0].sampleSha256, core::sha256Hex(kSample));
    // 2099-12-17 09:00:00 UTC in milliseconds since 1970, so the Z was honoured whatever the
    // machine's time zone. A start so far off also keeps the round unstarted whenever the test
    // runs.
    EXPECT_EQ(rounds[0].startsAtMs, 4101181200000);
    EXPECT_EQ(hall::readRoster(organiser, id).size(), 2u);

    const PsqlRun listed = board("round list" + hall);
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find(id), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("冬季赛 第一轮"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("未开始"), std::string::npos) << listed.output;

    EXPECT_EQ(board("round extend " + id + " --minutes 5" + hall).exitCode, 0);
    // The 10 minutes it was created with and the 5 added.
    EXPECT_EQ(hall::readRounds(organiser)[0].minutes, 15);
    EXPECT_EQ(board("round end " + id + hall).exitCode, 0);
    EXPECT_TRUE(hall::readRounds(organiser)[0].endedAtMs);
    // Ended long before its start, so the list must call it cancelled.
    EXPECT_NE(board("round list" + hall).output.find("已取消"), std::string::npos);

    // What the server refuses is said with exit code 1; a line that is no command, with 2.
    const PsqlRun again = board("round end " + id + hall);
    // The command is well formed and only the server can know that the round is over, hence 1 and
    // not 2.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("已经结束"), std::string::npos) << again.output;
    const PsqlRun past = board("round create --title x --sample '" + work.path("秋风.txt") +
                               "' --minutes 1 --start 2001-01-01T00:00:00Z" + hall);
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_NE(past.output.find("已经过去"), std::string::npos) << past.output;
    // Leaves out --minutes, which the program can tell from the line alone.
    const PsqlRun usage = board("round extend " + id + hall);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("--minutes"), std::string::npos) << usage.output;
    // The cancelled round is still listed and the refused one from 2001 was not made, which leaves
    // one.
    EXPECT_EQ(hall::readRounds(organiser).size(), 1u);
}

// A plan with an empty roster is an open round. If such a file were taken as it is, a round meant
// for certain seats would be open to the whole hall, so the program has to refuse it.
TEST(RoundCommandLine, ARosterThatNamesNoSeatIsRefusedAndNoRoundIsMade)
{
    if (boardProgramPath().empty())
        GTEST_SKIP() << "quarvel-board is not given";
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"C01"});
    TempFolder work;
    work.write("秋风.txt", kSample);
    const std::string hall = " --hall '" + cluster().admin(database) + "'";
    // An empty file, and a spreadsheet's header line with nothing under it.
    for (const char* roster : {"", "\xEF\xBB\xBF座位,姓名,组别\r\n"}) {
        // Writes over the file of the pass before.
        work.write("roster.csv", roster);
        const PsqlRun created = board("round create --title x --sample '" + work.path("秋风.txt") +
                                      "' --minutes 1 --roster " + work.path("roster.csv") + hall);
        EXPECT_EQ(created.exitCode, 1) << created.output;
        EXPECT_NE(created.output.find("里没有座位"), std::string::npos) << created.output;
    }
    PgConnection organiser(cluster().admin(database));
    // Read once after both files: neither attempt left a round.
    EXPECT_TRUE(hall::readRounds(organiser).empty());
}

/** A finished test of one minute through the seat's own login; an empty round: none. */
void sendResult(PgConnection& seat, const std::string& name, const std::string& roundId)
{
    // A helper for tests that care about who and which round, not about the typing: the figures
    // are the smallest that agree, one byte typed and correct. The name and the round go as
    // parameters, so they need no quoting.
    seat.exec("INSERT INTO quarvel_hall.results (id, name, started_utc, finished_utc, minutes,"
              " sample_digit, sample_sha256, typed_bytes, correct_bytes, wrong_bytes, score,"
              " chars_typed, chars_correct, speed, accuracy, host, typed_every_10s, status,"
              " round_id) VALUES (gen_random_uuid(), $1, now() - interval '1 minute', now(), 1,"
              " 0, '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '', 'finished', $2)",
              PgParams{name, roundId});
}

// Sends two results from the same seat, one for the round and one outside it, and exports the
// round alone, by group, and with a round or group that does not exist. All the exports go to one
// file, so each check has to read it before the next export.
TEST(RoundCommandLine, AnExportOfARoundHoldsItsLinesAloneUnderItsTitle)
{
    if (boardProgramPath().empty())
        GTEST_SKIP() << "quarvel-board is not given";
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"C01", "C02"});
    TempFolder work;
    work.write("秋风.txt", kSample);
    work.write("roster.csv", "座位,姓名,组别\nC01,张三,一班\nC02,李四,二班\n");
    const std::string hall = " --hall '" + cluster().admin(database) + "'";
    const PsqlRun created =
        board("round create --title '冬季赛 第一轮' --sample '" + work.path("秋风.txt") +
              "' --minutes 10 --roster " + work.path("roster.csv") + hall);
    ASSERT_EQ(created.exitCode, 0) << created.output;
    const std::string id = created.output.substr(0, created.output.find('\n'));
    PgConnection organiser(cluster().admin(database));
    // No start was given on the command line, so the server chose it; the test has to read it back
    // to date the seat's start.
    const std::int64_t startsAt = hall::readRounds(organiser).at(0).startsAtMs;
    auto seat = PgConnection(pcs[0]->settings.server,
                             {{"user", "C01"}, {"passfile", pcs[0]->settings.passwordFile}});
    hall::recordRoundStart(seat, id, startsAt + 100, "");
    sendResult(seat, "Roundtypist", id);
    // The same seat and the same figures without a round, so only the round can decide which line
    // is exported.
    sendResult(seat, "Freetypist", "");

    const std::string csv = work.path("round.csv");
    const PsqlRun exported = board("--export " + csv + " --round " + id + hall);
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    const std::string ofRound = work.read("round.csv");
    EXPECT_NE(ofRound.find("冬季赛 第一轮"), std::string::npos) << ofRound;
    EXPECT_NE(ofRound.find("Roundtypist"), std::string::npos) << ofRound;
    EXPECT_EQ(ofRound.find("Freetypist"), std::string::npos) << ofRound;
    // The title line and the column titles, then the round's one line.
    EXPECT_EQ(std::count(ofRound.begin(), ofRound.end(), '\n'), 3) << ofRound;

    // C01 is of 一班 on the roster: its group's export has it, the other group's has none.
    ASSERT_EQ(board("--export " + csv + " --round " + id + " --group 一班" + hall).exitCode, 0);
    EXPECT_NE(work.read("round.csv").find("冬季赛 第一轮 - 一班"), std::string::npos);
    EXPECT_NE(work.read("round.csv").find("Roundtypist"), std::string::npos);
    ASSERT_EQ(board("--export " + csv + " --round " + id + " --group 二班" + hall).exitCode, 0);
    // The file has been replaced by the export of 二班, whose only seat, C02, has sent nothing.
    EXPECT_EQ(work.read("round.csv").find("Roundtypist"), std::string::npos);

    // A round or a group the server does not know is refused (1) and the file kept; a line
    // that names no round at all is a usage error (2).
    const std::string kept = work.read("round.csv");
    const std::string unknown = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
    const PsqlRun noRound = board("--export " + csv + " --round " + unknown + hall);
    // A proper UUID can only be found unknown by asking the server, so this is a refusal. The word
    // "final" in the last check is no id at all and fails as a usage error.
    EXPECT_EQ(noRound.exitCode, 1);
    EXPECT_NE(noRound.output.find(unknown), std::string::npos) << noRound.output;
    const PsqlRun noGroup = board("--export " + csv + " --round " + id + " --group 三班" + hall);
    EXPECT_EQ(noGroup.exitCode, 1);
    EXPECT_NE(noGroup.output.find("三班"), std::string::npos) << noGroup.output;
    // Compared with the contents read before the two refusals: a failed export must not leave the
    // organiser with an empty or half-written file.
    EXPECT_EQ(work.read("round.csv"), kept);
    EXPECT_EQ(board("--export " + csv + " --round final" + hall).exitCode, 2);
}

/**
 * A result of four characters typed on `sample`'s file (its first four, each one commit),
 * its figures as the log gives them, through the seat's own login; an empty round: none.
 */
void sendTypedResult(PgConnection& seat, const std::string& name, const std::string& sampleFile,
                     const std::string& roundId)
{
    // The decoded text is cut in steps of two bytes, so the sample has to begin with four
    // characters of two bytes each, as both samples used here do.
    const std::string sample = core::textFromFileBytes(sampleFile).text;
    core::KeystrokeLog log;
    // Four commits at 0, 800, 1600 and 2400 ms, each adding the next character at its own offset:
    // 0, 2, 4 and 6.
    for (std::size_t at = 0; at < 8; at += 2)
        log.record(static_cast<std::int64_t>(at) * 400,
                   {at, 0, sample.substr(at, 2), core::EditRoute::InputMethodCommit});
    // Scores the same 8 bytes that the log types, so the figures sent are those a check of the log
    // on this sample arrives at. Changing the loop without this line would make the two disagree.
    const core::Score score = core::scoreTyping(sample, sample.substr(0, 8));
    seat.exec("INSERT INTO quarvel_hall.results (id, name, started_utc, finished_utc, minutes,"
              " sample_digit, sample_sha256, typed_bytes, correct_bytes, wrong_bytes, score,"
              " chars_typed, chars_correct, speed, accuracy, host, typed_every_10s, status,"
              " round_id, keystroke_log) VALUES (gen_random_uuid(), $1, now() - interval"
              " '1 minute', now(), 1, 0, $2, $3, $4, $5, $6, 4, 4, 4, 1, 'h', '', 'finished', $7,"
              " $8::bytea)",
              PgParams{name, core::sha256Hex(sampleFile), std::to_string(score.typed),
                       std::to_string(score.correct), std::to_string(score.wrong),
                       std::to_string(score.points()), roundId, byteaLiteral(log.bytes())});
}

/** The line of the CSV export that names `name`; empty when none does. */
std::string csvLineOf(const std::string& csv, const std::string& name)
{
    std::size_t at = csv.find(name);
    // An empty line makes a search for a word in it fail, so a missing name shows up as a failed
    // test.
    if (at == std::string::npos)
        return {};
    // For a name on the first line rfind finds nothing, and adding 1 to npos gives 0, the start of
    // the text. On a last line without a line end the length is far too large, and substr stops at
    // the end.
    const std::size_t start = csv.rfind('\n', at) + 1;
    return csv.substr(start, csv.find('\n', at) - start);
}

// Sends two results typed on different samples. The round's sample is not in the organiser's
// folder and the folder's is not the round's, so each line can be checked from one source only,
// and a mix-up would leave a line unchecked.
TEST(RoundCommandLine, ARoundsLinesAreCheckedOnTheRoundsTextAndTheOthersOnTheOrganisersFolder)
{
    if (boardProgramPath().empty())
        GTEST_SKIP() << "quarvel-board is not given";
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"C01"});
    TempFolder work;
    work.write("秋风.txt", kSample);
    // The organiser's folder holds another sample: the round's text is the server's alone.
    const std::string otherSample = "\xB4\xBA\xBB\xA8\xC7\xEF\xD4\xC2\xBA\xCE\xCA\xB1\xC1\xCB";
    work.write("samples/春花.txt", otherSample);
    const std::string hall = " --hall '" + cluster().admin(database) + "'";
    const PsqlRun created = board("round create --title 秋季赛 --sample '" + work.path("秋风.txt") +
                                  "' --minutes 10" + hall);
    ASSERT_EQ(created.exitCode, 0) << created.output;
    const std::string id = created.output.substr(0, created.output.find('\n'));
    PgConnection organiser(cluster().admin(database));
    const std::int64_t startsAt = hall::readRounds(organiser).at(0).startsAtMs;
    auto seat = PgConnection(pcs[0]->settings.server,
                             {{"user", "C01"}, {"passfile", pcs[0]->settings.passwordFile}});
    hall::recordRoundStart(seat, id, startsAt + 100, "");
    sendTypedResult(seat, "Roundtypist", kSample, id);
    // Belongs to no round, so its text can only come from the samples folder.
    sendTypedResult(seat, "Freetypist", otherSample, "");

    const std::string csv = work.path("ranking.csv");
    const PsqlRun exported =
        board("--export " + csv + " --samples '" + work.path("samples") + "'" + hall);
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    const std::string ranking = work.read("ranking.csv");
    // Looks at each typist's own line, since a word found anywhere in the file might stand on the
    // other one.
    for (const char* name : {"Roundtypist", "Freetypist"}) {
        const std::string line = csvLineOf(ranking, name);
        EXPECT_NE(line.find("已核对"), std::string::npos) << line;
        EXPECT_EQ(line.find("无法核对"), std::string::npos) << line;
    }
    // Without the samples folder, a round's line is checked on its text all the same.
    ASSERT_EQ(board("--export " + csv + hall).exitCode, 0);
    // Only the round's line is asked about here: its text comes from the server, while the free
    // one has lost its source.
    EXPECT_NE(csvLineOf(work.read("ranking.csv"), "Roundtypist").find("已核对"), std::string::npos)
        << work.read("ranking.csv");
}

/** The text pdftotext reads from the PDF at `path`, its pages kept apart by form feeds. */
std::string pdfText(const std::string& path)
{
    std::string text;
    // The last "-" sends the text to the pipe. Messages of pdftotext are dropped, so a missing
    // tool or an unreadable PDF gives an empty text, and the tests then fail on what they look for
    // in it.
    FILE* pipe = ::popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

// Gives each of two groups one seat with one result, prints the round as a PDF ranking and as
// typists' pages, and reads both back as text. With one typist to a group, a name on the wrong
// page shows that the groups were mixed.
TEST(RoundCommandLine, ARoundsWallRankingAndTypistsPagesComeFromTheHallByItsGroups)
{
    if (boardProgramPath().empty())
        GTEST_SKIP() << "quarvel-board is not given";
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"C01", "C02"});
    TempFolder work;
    work.write("秋风.txt", kSample);
    work.write("roster.csv", "座位,姓名,组别\nC01,张三,一班\nC02,李四,二班\n");
    const std::string hall = " --hall '" + cluster().admin(database) + "'";
    const PsqlRun created =
        board("round create --title '冬季赛 第一轮' --sample '" + work.path("秋风.txt") +
              "' --minutes 10 --roster " + work.path("roster.csv") + hall);
    ASSERT_EQ(created.exitCode, 0) << created.output;
    const std::string id = created.output.substr(0, created.output.find('\n'));
    PgConnection organiser(cluster().admin(database));
    const std::int64_t startsAt = hall::readRounds(organiser).at(0).startsAtMs;
    // Each seat sends through its own login, because the server takes the seat from that; the
    // roster then puts C01 in 一班 and C02 in 二班.
    for (std::size_t i = 0; i < pcs.size(); ++i) {
        const std::string seatName = i == 0 ? "C01" : "C02";
        auto seat = PgConnection(pcs[i]->settings.server,
                                 {{"user", seatName}, {"passfile", pcs[i]->settings.passwordFile}});
        hall::recordRoundStart(seat, id, startsAt + 100, "");
        sendResult(seat, i == 0 ? "Firsttypist" : "Secondtypist", id);
    }

    // The wall's ranking within the roster's groups: a 组别 column, a page for each group.
    const std::string wall = work.path("wall.pdf");
    const PsqlRun ranked = board("--export " + wall + " --round " + id + " --by-group" + hall);
    ASSERT_EQ(ranked.exitCode, 0) << ranked.output;
    const std::string text = pdfText(wall);
    const std::size_t pageBreak = text.find('\f');
    // Has to stop the test when there is no form feed: npos plus 1 is 0, so `second` would be the
    // whole text and its checks could pass on a ranking with a single page.
    ASSERT_NE(pageBreak, std::string::npos) << text;
    const std::string first = text.substr(0, pageBreak);
    const std::string second = text.substr(pageBreak + 1);
    EXPECT_NE(first.find("冬季赛 第一轮 - 一班"), std::string::npos) << first;
    EXPECT_NE(first.find("组别"), std::string::npos) << first;
    EXPECT_NE(first.find("Firsttypist"), std::string::npos) << first;
    // The ranking holds both groups, so it is the page break that must keep the second typist off
    // the first page.
    EXPECT_EQ(first.find("Secondtypist"), std::string::npos) << first;
    EXPECT_NE(second.find("冬季赛 第一轮 - 二班"), std::string::npos) << second;
    EXPECT_NE(second.find("Secondtypist"), std::string::npos) << second;

    // Each seat's own page of the round, from the hall's lines.
    const std::string pages = work.path("pages.pdf");
    const PsqlRun paged =
        board("--export " + pages + " --typist-pages --round " + id + " --group 二班" + hall);
    ASSERT_EQ(paged.exitCode, 0) << paged.output;
    const std::string pageText = pdfText(pages);
    EXPECT_NE(pageText.find("Secondtypist"), std::string::npos) << pageText;
    // Here the group is chosen on the command line, so the other typist must be missing from the
    // whole file and not just from a page.
    EXPECT_EQ(pageText.find("Firsttypist"), std::string::npos) << pageText;
}

} // namespace
