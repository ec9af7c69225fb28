// A seat's login in the hands of a typist who can read its PC's password file: each fault is
// tried through psql as that seat, against the real server, the way such a typist would.
#include "core/keystroke_log.h"
#include "hall/contest_round.h"
#include "hall/hall_listener.h"
#include "hall/pg_connection.h"
#include "hall/round_watcher.h"
#include "hall/seat_bounds_schema.h"
#include "tests/hall/hall_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace quarvel;
using namespace quarvel::testing;
using hall::PgConnection;

namespace {

const std::string kSample = "\xC7\xEF\xB7\xE7\xC7\xE5\xA3\xAC"
                            "A cold wind over the hills.\r\n";

hall::RoundPlan planOf(const std::string& title, std::optional<std::int64_t> startsAtMs,
                       std::vector<hall::RosterEntry> roster = {})
{
    hall::RoundPlan plan;
    plan.title = title;
    plan.sampleName = "Text3.txt";
    plan.sampleBytes = kSample;
    plan.minutes = 5;
    plan.startsAtMs = startsAtMs;
    plan.roster = std::move(roster);
    return plan;
}

/**
 * A result row as a seat may insert it, consistent in its figures: `finished` an SQL time, the
 * test a minute long, with the lateness the seat claims.
 */
std::string resultInsert(const std::string& roundId, const std::string& finished,
                         const std::string& lateness = "0")
{
    return "INSERT INTO quarvel_hall.results (id, name, started_utc, finished_utc, minutes,"
           " sample_digit, sample_sha256, typed_bytes, correct_bytes, wrong_bytes, score,"
           " chars_typed, chars_correct, speed, accuracy, host, typed_every_10s, status,"
           " round_id, start_lateness_ms, keystroke_log) VALUES (gen_random_uuid(), 'x', " +
           finished + " - interval '1 minute', " + finished +
           ", 1, 0, '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '', 'finished', '" + roundId + "', " +
           lateness + ", 'log')";
}

std::string progressInsert(const std::string& roundId, int typed, const std::string& log)
{
    return "INSERT INTO quarvel_hall.round_progress (round_id, typed_bytes, correct_bytes,"
           " wrong_bytes, keystroke_log) VALUES ('" +
           roundId + "', " + std::to_string(typed) + ", " + std::to_string(typed) + ", 0, '" + log +
           "')";
}

std::string startInsert(const std::string& roundId, const std::string& startedAt)
{
    return "INSERT INTO quarvel_hall.round_starts (round_id, started_at) VALUES ('" + roundId +
           "', " + startedAt + ")";
}

/** Moves the round and the seats' starts in it `minutes` into the past, as if run then. */
void pastRound(const std::string& database, const std::string& roundId, int minutes)
{
    PgConnection admin(cluster().admin(database));
    const std::string ago = std::to_string(minutes) + " * interval '1 minute'";
    admin.exec("UPDATE quarvel_hall.rounds SET starts_at = starts_at - " + ago +
                   " WHERE id = $1::uuid",
               hall::PgParams{roundId});
    admin.exec("UPDATE quarvel_hall.round_starts SET started_at = started_at - " + ago +
                   " WHERE round_id = $1::uuid",
               hall::PgParams{roundId});
}

void expectRefused(const PsqlRun& run, const std::string& why)
{
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(why), std::string::npos) << run.output;
}

TEST(HostileSeat, AResultOfARoundComesOnlyFromASeatThatStartedItWithinItsTimeAndOnce)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"A01", "A02", "A03"});
    const HallPc& outsider = *pcs[0];
    const HallPc& typist = *pcs[1];
    const HallPc& idle = *pcs[2];
    PgConnection organiser(cluster().admin(database));
    const std::string round =
        hall::createRound(organiser, planOf("第二轮", serverNowMs(database),
                                            {{"A02", "李晓红", "一班"}, {"A03", "王小明", ""}}));
    const std::string ofRound =
        "SELECT count(*) FROM quarvel_hall.results WHERE round_id = '" + round + "'";

    // Off the roster: neither a start nor a result, whatever figures it carries.
    expectRefused(psqlAs(outsider, startInsert(round, "clock_timestamp()")), "no such round");
    expectRefused(psqlAs(outsider, resultInsert(round, "now()")), "not on the round's roster");
    // On the roster, without a start: told to send it again later, while the round is recent.
    expectRefused(psqlAs(idle, resultInsert(round, "now()")),
                  "no start of the seat in the round yet");

    ASSERT_EQ(psqlAs(typist, startInsert(round, "clock_timestamp()")).exitCode, 0);
    // Finished minutes after the row's arrival: no PC's test does that.
    expectRefused(psqlAs(typist, resultInsert(round, "now() + interval '150 seconds'")),
                  "arrives before its finish");
    const PsqlRun first = psqlAs(typist, resultInsert(round, "now()"));
    EXPECT_EQ(first.exitCode, 0) << first.output;
    // A second test in the same round, as a program killed and started again would type.
    expectRefused(psqlAs(typist, resultInsert(round, "now()")),
                  "a second result of the seat in the round");
    EXPECT_EQ(count(database, ofRound), 1);

    // The round over these two minutes: a test finished after its end is no test of it.
    const std::string over = hall::createRound(organiser, planOf("第三轮", serverNowMs(database)));
    ASSERT_EQ(psqlAs(typist, startInsert(over, "clock_timestamp()")).exitCode, 0);
    pastRound(database, over, 7); // 5 minutes long, ended 2 minutes ago
    expectRefused(psqlAs(typist, resultInsert(over, "now() - interval '10 seconds'")),
                  "finished after the round's end");
    EXPECT_EQ(psqlAs(typist, resultInsert(over, "now() - interval '150 seconds'")).exitCode, 0);
    // Long after a round, a seat that never started it is refused for good.
    pastRound(database, round, 30);
    const PsqlRun never = psqlAs(idle, resultInsert(round, "now() - interval '26 minutes'"));
    expectRefused(never, "no start of the seat in the round");
    EXPECT_EQ(never.output.find("round yet"), std::string::npos) << never.output;
    EXPECT_EQ(count(database, ofRound), 1);
}

TEST(HostileSeat, NothingThatNamesTheComingTextReachesASeatBeforeTheStart)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"B01"});
    PgConnection organiser(cluster().admin(database));
    const std::string round =
        hall::createRound(organiser, planOf("第二轮", serverNowMs(database) + 60'000));

    for (const std::string& sql :
         {std::string("SELECT sample_sha256 FROM quarvel_hall.rounds"),
          std::string("SELECT sample_name FROM quarvel_hall.rounds"),
          std::string("SELECT * FROM quarvel_hall.rounds"),
          std::string("SELECT count(*) FROM quarvel_hall.rounds WHERE sample_name LIKE '%3%'")}) {
        SCOPED_TRACE(sql);
        expectRefused(psqlAs(*pcs[0], sql), "permission denied");
    }
    EXPECT_EQ(psqlAs(*pcs[0], "SELECT coalesce(sum(octet_length(sample)), 0)"
                              " FROM quarvel_hall.round_samples")
                  .output,
              "0");
    EXPECT_EQ(psqlAs(*pcs[0], "SELECT has_text, sample_hex IS NULL FROM"
                              " quarvel_hall.round_sample_at_start('" +
                                  round + "', false)")
                  .output,
              "f|t");
    // The program's own read of the round names it all the same, without the text's marks.
    PgConnection seat = seatLogin(*pcs[0]);
    const std::optional<hall::SeatRound> seen = hall::currentRound(seat);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->round.id, round);
    EXPECT_EQ(seen->round.title, "第二轮");
    EXPECT_EQ(seen->round.sampleName, "");
    EXPECT_EQ(seen->round.sampleSha256, "");
    // The organiser's board has them, to check the results by.
    EXPECT_EQ(hall::readRounds(organiser).at(0).sampleName, "Text3.txt");
    EXPECT_EQ(hall::readRounds(organiser).at(0).sampleSha256.size(), 64u);
}

TEST(HostileSeat, TheStartAndItsLatenessAreTheServersWhateverTheSeatWrites)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"D04"});
    PgConnection organiser(cluster().admin(database));
    const std::int64_t startsAt = serverNowMs(database);
    const std::string round = hall::createRound(organiser, planOf("迟到", startsAt));
    ASSERT_TRUE(eventually([&] { return serverNowMs(database) >= startsAt + 3000; }));

    // Three seconds late, dated at the round's start.
    const std::string roundStart =
        "(SELECT starts_at FROM quarvel_hall.rounds WHERE id = '" + round + "')";
    const PsqlRun start = psqlAs(*pcs[0], startInsert(round, roundStart));
    EXPECT_EQ(start.exitCode, 0) << start.output;
    const long long lateness = count(database, "SELECT lateness_ms FROM quarvel_hall.round_starts");
    EXPECT_GE(lateness, 3000);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_starts WHERE"
                              " started_at > (SELECT starts_at + interval '3 seconds'"
                              " FROM quarvel_hall.rounds)"),
              1);
    // Its result claims no lateness: it keeps the server's.
    const PsqlRun result = psqlAs(*pcs[0], resultInsert(round, "now()", "0"));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(count(database, "SELECT start_lateness_ms FROM quarvel_hall.results"), lateness);
    // Nor does a test outside a round carry one.
    EXPECT_EQ(psqlAs(*pcs[0], resultInsert("", "now()", "25100")).exitCode, 0);
    EXPECT_EQ(count(database, "SELECT max(start_lateness_ms) FROM quarvel_hall.results"
                              " WHERE round_id = ''"),
              0);
}

TEST(HostileSeat, ProgressComesOnlyFromAStartedSeatWithinItsTimeAtATypistsPace)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"C03"});
    const HallPc& pc = *pcs[0];
    PgConnection organiser(cluster().admin(database));
    const std::string round = hall::createRound(organiser, planOf("进度", serverNowMs(database)));

    expectRefused(psqlAs(pc, progressInsert(round, 999, "")), "progress without a start");
    ASSERT_EQ(psqlAs(pc, startInsert(round, "clock_timestamp()")).exitCode, 0);
    expectRefused(psqlAs(pc, progressInsert(round, 10, "")), "progress without its keystroke log");
    // Ten thousand bytes a moment after the start: more than a typist's text grows.
    expectRefused(psqlAs(pc, progressInsert(round, 10000, "log")),
                  "faster than the time since the start allows");
    EXPECT_EQ(psqlAs(pc, progressInsert(round, 12, "log")).exitCode, 0);
    // Twenty minutes after its round's end.
    pastRound(database, round, 25);
    expectRefused(psqlAs(pc, "UPDATE quarvel_hall.round_progress SET typed_bytes = 14,"
                             " correct_bytes = 14"),
                  "progress after the round's end");
    EXPECT_EQ(count(database, "SELECT typed_bytes FROM quarvel_hall.round_progress"), 12);
}

TEST(HostileSeat, ANoticeFloodFromOneSeatCostsEveryListenerAReadASecondAtMost)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"F01", "F02", "F03"});
    PgConnection organiser(cluster().admin(database));
    std::atomic<int> delivered{0};
    hall::HallListener board(cluster().admin(database),
                             [&](hall::HallUpdate) { delivered.fetch_add(1); });
    std::atomic<bool> heard{false};
    hall::RoundWatcher first(
        pcs[1]->settings,
        [&](const hall::RoundNews& news) {
            if (news.round)
                heard = true;
        },
        [](const hall::RoundStart&) {});
    hall::RoundWatcher second(
        pcs[2]->settings, [](const hall::RoundNews&) {}, [](const hall::RoundStart&) {});
    ASSERT_TRUE(eventually(
        [&] { return delivered > 0 && first.roundReads() > 0 && second.roundReads() > 0; }));

    const long boardBefore = board.reads();
    const long firstBefore = first.roundReads();
    const long secondBefore = second.roundReads();
    const auto began = std::chrono::steady_clock::now();
    // 20,000 notices on each of the hall's channels in 100 bursts over some 5 s, each with a
    // payload of its own (the server folds equal ones of a transaction into one).
    const PsqlRun flood = psqlAs(
        *pcs[0], "DO \\$\\$ BEGIN FOR b IN 1..100 LOOP"
                 " PERFORM pg_notify(c, (b * 1000 + i)::text) FROM generate_series(1, 200) i,"
                 " unnest(ARRAY['quarvel_hall', 'quarvel_round', 'quarvel_progress']) c;"
                 " COMMIT; PERFORM pg_sleep(0.05); END LOOP; END \\$\\$");
    ASSERT_EQ(flood.exitCode, 0) << flood.output;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // What the flood's last notices announce is read within a second of them.
    ASSERT_TRUE(eventually([&] {
        return std::chrono::steady_clock::now() - began >
               std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 1500);
    }));
    const double allowed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() +
        2; // a quiet read every 5 s, and the reads either side
    EXPECT_LE(board.reads() - boardBefore, allowed) << "over " << seconds << " s";
    EXPECT_LE(first.roundReads() - firstBefore, allowed) << "over " << seconds << " s";
    EXPECT_LE(second.roundReads() - secondBefore, allowed) << "over " << seconds << " s";
    EXPECT_GT(board.reads() - boardBefore, 0) << "a notice still brings its read";

    // A real round still reaches the PCs within a moment.
    hall::createRound(organiser, planOf("洪水之后", serverNowMs(database) + 60'000));
    EXPECT_TRUE(eventually([&] { return heard.load(); }, 5));
}

TEST(HostileSeat, ASeatsRowsAreBoundedInNumberAnHourAndInTheirLogsAltogether)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"G01", "G02"});

    // An hour's results in one go, then one more: refused for now, sent again later.
    const std::string many = "INSERT INTO quarvel_hall.results (id, name, started_utc,"
                             " finished_utc, minutes, sample_digit, sample_sha256, typed_bytes,"
                             " correct_bytes, wrong_bytes, score, chars_typed, chars_correct,"
                             " speed, accuracy, host, typed_every_10s, status) SELECT"
                             " gen_random_uuid(), 'x', now() - interval '1 minute', now(), 1, 0,"
                             " '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '', 'finished'"
                             " FROM generate_series(1, " +
                             std::to_string(hall::kSeatResultsAnHour) + ")";
    const PsqlRun hour = psqlAs(*pcs[0], many);
    EXPECT_EQ(hour.exitCode, 0) << hour.output;
    expectRefused(psqlAs(*pcs[0], resultInsert("", "now()")),
                  "too many results from this seat this hour");
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results WHERE seat = 'G01'"),
              hall::kSeatResultsAnHour);

    // Logs of the longest a test keeps, until the seat's share is full.
    const long long longest = static_cast<long long>(core::kLongestKeystrokeLog);
    const long long fit = hall::kSeatLogBytes / longest;
    const std::string logs =
        "INSERT INTO quarvel_hall.results (id, name, started_utc, finished_utc, minutes,"
        " sample_digit, sample_sha256, typed_bytes, correct_bytes, wrong_bytes, score,"
        " chars_typed, chars_correct, speed, accuracy, host, typed_every_10s, status,"
        " keystroke_log) SELECT gen_random_uuid(), 'x', now() - interval '1 minute', now(), 1, 0,"
        " '', 1, 1, 0, 1, 1, 1, 1, 1, 'h', '', 'finished', decode(repeat('6b', " +
        std::to_string(longest) + "), 'hex') FROM generate_series(1, ";
    const PsqlRun full = psqlAs(*pcs[1], logs + std::to_string(fit) + ")");
    EXPECT_EQ(full.exitCode, 0) << full.output;
    expectRefused(psqlAs(*pcs[1], logs + "1)"), "the seat's keystroke logs are full");
    EXPECT_LE(count(database, "SELECT sum(octet_length(keystroke_log)) FROM quarvel_hall.results"
                              " WHERE seat = 'G02'"),
              hall::kSeatLogBytes);
}

} // namespace
