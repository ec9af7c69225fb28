// A hall of 500 PCs in one round: each PC's start on the server's clock against the round's
// (p50, p99, worst, printed: reported, not judged), and the server killed mid-round while they
// type: every PC's start is recorded once and its last progress arrives after the restart.
#include "hall/contest_round.h"
#include "hall/round_watcher.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/load_hall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

/** What one PC's watcher has told it. */
struct PcSeen
{
    std::mutex mutex;
    bool inHall = false; ///< told the rounds without a problem
    std::optional<hall::RoundStart> start;
    std::int64_t startSeenAtMs = 0; ///< this machine's clock, the server's too
};

TEST(RoundLoad, FiveHundredPcsStartTogetherAndTheirProgressOutlivesAKilledServer)
{
    const std::string database = freshHallDatabase();
    const auto pcs = loadHallPcs(database, "R");
    // What the watchers report into outlives them: a failed assertion leaves the test with
    // every watcher still reporting until it is destroyed.
    std::mutex problemsMutex;
    std::set<std::string> problems;
    std::vector<std::unique_ptr<PcSeen>> seen;
    std::vector<std::unique_ptr<hall::RoundWatcher>> watchers;
    for (const auto& pc : pcs) {
        seen.push_back(std::make_unique<PcSeen>());
        PcSeen* mine = seen.back().get();
        watchers.push_back(std::make_unique<hall::RoundWatcher>(
            pc->settings,
            [&, mine](const hall::RoundNews& news) {
                if (!news.problem.empty()) {
                    std::lock_guard lock(problemsMutex);
                    problems.insert(news.problem);
                }
                std::lock_guard lock(mine->mutex);
                mine->inHall = mine->inHall || news.problem.empty();
            },
            [mine](const hall::RoundStart& start) {
                const std::int64_t now = systemMs();
                std::lock_guard lock(mine->mutex);
                mine->start = start;
                mine->startSeenAtMs = now;
            }));
    }
    const auto all = [&](auto holds) {
        return std::all_of(seen.begin(), seen.end(), [&](const auto& pc) {
            std::lock_guard lock(pc->mutex);
            return holds(*pc);
        });
    };
    ASSERT_TRUE(eventually([&] { return all([](const PcSeen& pc) { return pc.inHall; }); }, 120))
        << "not every PC reached the hall";

    hall::PgConnection organiser(cluster().admin(database));
    hall::RoundPlan plan;
    plan.title = "全场同时开始";
    plan.sampleName = "sample.txt";
    plan.sampleBytes = std::string(20'000, 'a');
    plan.minutes = 2;
    plan.startsAtMs =
        count(database, "SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint") + 5000;
    const std::string id = hall::createRound(organiser, plan);
    ASSERT_TRUE(
        eventually([&] { return all([](const PcSeen& pc) { return pc.start.has_value(); }); }, 60))
        << "not every PC started";

    std::vector<double> late;
    std::vector<double> seenLate;
    std::vector<double> sentLate;
    for (const auto& pc : seen) {
        late.push_back(static_cast<double>(pc->start->startedAtMs - *plan.startsAtMs));
        sentLate.push_back(static_cast<double>(pc->start->textSentAtMs - *plan.startsAtMs));
        seenLate.push_back(static_cast<double>(pc->startSeenAtMs - *plan.startsAtMs));
        EXPECT_EQ(pc->start->sampleBytes, plan.sampleBytes);
    }
    std::sort(late.begin(), late.end());
    std::sort(seenLate.begin(), seenLate.end());
    std::sort(sentLate.begin(), sentLate.end());
    std::printf("round start, %d PCs: start after the round's on the server's clock p50 %.0f ms,"
                " p99 %.0f ms, worst %.0f ms, earliest %.0f ms; by this machine's clock p99 %.0f"
                " ms, earliest %.0f ms\n",
                kPcs, quantile(late, 0.5), quantile(late, 0.99), late.back(), late.front(),
                quantile(seenLate, 0.99), seenLate.front());
    // The server's part: when it answered each PC with the text, by its own clock. The rest
    // is the answer's way to the PC, here 500 PCs' threads sharing this machine with it.
    std::printf("round start, %d PCs: the server answered with the text p50 %.0f ms, p99 %.0f ms,"
                " worst %.0f ms after the start, the earliest %.0f ms\n",
                kPcs, quantile(sentLate, 0.5), quantile(sentLate, 0.99), sentLate.back(),
                sentLate.front());
    EXPECT_GE(sentLate.front(), 0) << "a text was given before the start";

    // They type; the server is killed halfway and started again.
    for (std::size_t i = 0; i < watchers.size(); ++i)
        watchers[i]->postStart(id, seen[i]->start->startedAtMs, "考生");
    const auto progressOf = [](std::int64_t typed) {
        hall::SeatProgress progress;
        progress.typedBytes = typed;
        progress.correctBytes = typed;
        progress.keystrokeLog = std::string(static_cast<std::size_t>(typed), 'k');
        return progress;
    };
    for (int tick = 1; tick <= 20; ++tick) {
        for (std::size_t i = 0; i < watchers.size(); ++i)
            watchers[i]->postProgress(id, progressOf(tick * 10));
        if (tick == 10) {
            cluster().kill();
            cluster().start();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Each PC's last figure its own, and no more than a typist's text grows since the start
    // (the server refuses progress faster than that).
    const auto lastOf = [](std::size_t pc) { return 210 + static_cast<std::int64_t>(pc % 50); };
    for (std::size_t i = 0; i < watchers.size(); ++i)
        watchers[i]->postProgress(id, progressOf(lastOf(i)));
    const auto arrived = [&] {
        hall::PgConnection board(cluster().admin(database));
        const auto progress = hall::readProgress(board, id);
        std::size_t last = 0;
        for (const hall::SeatProgress& seat : progress) {
            const auto pc = std::stoul(seat.seat.substr(1)) - 1;
            last += seat.typedBytes == lastOf(pc) &&
                    seat.keystrokeLog.size() == static_cast<std::size_t>(seat.typedBytes);
        }
        return last == static_cast<std::size_t>(kPcs);
    };
    EXPECT_TRUE(eventually(arrived, 90)) << "not every PC's last progress arrived";
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_starts"), kPcs);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_progress"), kPcs);
    watchers.clear();
    for (const std::string& problem : problems)
        std::printf("round load: a watcher met: %s\n", problem.c_str());
}

} // namespace
