// A hall of 500 PCs, each finishing 4 tests within 10 s, watched live by a board: every row
// arrives once, also when the server is killed and restarted in the middle. The time from
// each finish to the board is printed (p50, p99); it is reported, not judged.
#include "hall/hall_listener.h"
#include "hall/hall_sender.h"
#include "store/history_store.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/load_hall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace quarvel;
using namespace quarvel::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTestsEach = 4;
constexpr auto kWithin = std::chrono::seconds(10);

/** What the board has seen: each id once, and when. */
class BoardSeen
{
public:
    void take(const hall::HallUpdate& update)
    {
        const auto now = Clock::now();
        std::lock_guard lock(m_mutex);
        for (const hall::HallRow& row : update.rows)
            if (!m_seen.emplace(row.row.id, now).second)
                ++m_twice;
    }
    std::size_t rows() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }
    int twice() const
    {
        std::lock_guard lock(m_mutex);
        return m_twice;
    }
    std::map<std::string, Clock::time_point> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Clock::time_point> m_seen;
    int m_twice = 0;
};

struct Finish
{
    Clock::duration at;
    int pc;
};

/**
 * Runs the hall's load on the PCs: each finishes its tests, and `midway` is called once,
 * halfway through; then every row must be on the board once. `before` rows were there.
 */
void runHall(const char* title, const std::string& database,
             const std::vector<std::unique_ptr<HallPc>>& pcs, BoardSeen& board, std::size_t before,
             const std::function<void()>& midway)
{
    std::atomic<int> connectedPcs{0};
    std::mutex problemsMutex;
    std::set<std::string> problems; // what the senders met on the way; reported
    std::vector<std::unique_ptr<store::HistoryStore>> histories;
    std::vector<std::unique_ptr<hall::HallSender>> senders;
    for (const auto& pc : pcs) {
        histories.push_back(std::make_unique<store::HistoryStore>(pc->history()));
        senders.push_back(std::make_unique<hall::HallSender>(
            pc->settings, pc->history(), [&, first = true](const hall::HallStatus& status) mutable {
                if (status.connected && first) {
                    first = false;
                    ++connectedPcs;
                }
                if (!status.problem.empty()) {
                    std::lock_guard lock(problemsMutex);
                    problems.insert(status.problem);
                }
            }));
    }

    // The contest starts once every PC is in the hall, its sender logged in.
    ASSERT_TRUE(eventually([&] { return connectedPcs.load() == kPcs; }, 120))
        << connectedPcs.load() << " of " << kPcs << " PCs logged in";

    std::mt19937 random(20261216);
    std::vector<Finish> finishes;
    for (int pc = 0; pc < kPcs; ++pc)
        for (int t = 0; t < kTestsEach; ++t)
            finishes.push_back({std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(kWithin) *
                                    std::uniform_real_distribution<double>(0, 1)(random)),
                                pc});
    std::sort(finishes.begin(), finishes.end(),
              [](const Finish& a, const Finish& b) { return a.at < b.at; });

    // The PCs finish on several threads, as PCs do, so that one slow disk write does not
    // hold up the others' finishes.
    constexpr int kDrivers = 16;
    std::mutex finishedMutex;
    std::map<std::string, Clock::time_point> finishedAt;
    const auto start = Clock::now();
    std::vector<std::thread> drivers;
    for (int d = 0; d < kDrivers; ++d)
        drivers.emplace_back([&, d] {
            for (const Finish& finish : finishes) {
                if (finish.pc % kDrivers != d)
                    continue;
                std::this_thread::sleep_until(start + finish.at);
                core::FinishedTest test = finishedTest("考生" + std::to_string(finish.pc));
                histories[static_cast<std::size_t>(finish.pc)]->append(test);
                {
                    std::lock_guard lock(finishedMutex);
                    finishedAt[test.id] = Clock::now();
                }
                senders[static_cast<std::size_t>(finish.pc)]->wake();
            }
        });
    if (midway) {
        std::this_thread::sleep_until(start + kWithin / 2);
        midway();
    }
    for (std::thread& driver : drivers)
        driver.join();
    const auto lastFinish = Clock::now() - start;

    const std::size_t all = before + finishes.size();
    EXPECT_TRUE(eventually([&] { return board.rows() == all; }, 90))
        << board.rows() << " of " << all << " rows on the board";
    EXPECT_EQ(board.twice(), 0);
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.results"),
              static_cast<long long>(all));
    EXPECT_EQ(count(database, "SELECT count(DISTINCT id) FROM quarvel_hall.results"),
              static_cast<long long>(all));

    std::vector<double> latencies;
    for (const auto& [id, seenAt] : board.seen())
        if (const auto found = finishedAt.find(id); found != finishedAt.end())
            latencies.push_back(std::chrono::duration<double>(seenAt - found->second).count());
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty())
        std::printf("%s: %zu rows from %d PCs, finishes over %.1f s; finish to board p50 %.3f s,"
                    " p99 %.3f s, worst %.3f s\n",
                    title, latencies.size(), kPcs,
                    std::chrono::duration<double>(lastFinish).count(),
                    latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100],
                    latencies.back());
    {
        hall::PgConnection admin(cluster().admin(database));
        const auto server = admin.exec(
            "SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY d), percentile_cont(0.99) WITHIN"
            " GROUP (ORDER BY d) FROM (SELECT extract(epoch FROM arrived - finished_utc) AS d"
            " FROM quarvel_hall.results ORDER BY arrival OFFSET " +
            std::to_string(before) + ") AS delays");
        std::printf("%s: finish to the server's table p50 %s s, p99 %s s\n", title,
                    server.text(0, 0).c_str(), server.text(0, 1).c_str());
    }
    senders.clear();
    for (const std::string& problem : problems)
        std::printf("%s: a sender met: %s\n", title, problem.c_str());
}

// One hall for both runs: its 500 logins are made once.
TEST(HallLoad, FiveHundredPcsFourTestsEachAllOnTheBoardOnceAlsoWithTheServerKilledMidway)
{
    const std::string database = freshHallDatabase();
    const auto pcs = loadHallPcs(database, "P");
    BoardSeen board;
    hall::HallListener listener(cluster().admin(database),
                                [&](hall::HallUpdate update) { board.take(update); });

    runHall("load", database, pcs, board, 0, nullptr);
    runHall("server killed midway", database, pcs, board, board.rows(), [] {
        cluster().kill();
        cluster().start();
    });
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    cluster();
    return RUN_ALL_TESTS();
}
