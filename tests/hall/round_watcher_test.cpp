// A PC's watch on the rounds against the real server: it hears of a round at once, or by its
// poll when no notice comes; it starts at the start with the text; it carries the PC's start
// and progress, follows an extension and an early end, and a server that goes away and comes
// back costs it nothing but the pause.
#include "hall/contest_round.h"
#include "hall/hall_error.h"
#include "hall/pg_connection.h"
#include "hall/round_watcher.h"
#include "tests/hall/hall_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

using namespace quarvel;
using namespace quarvel::testing;
using hall::PgConnection;
using hall::RoundWatcher;

namespace {

const std::string kSample = "\xB4\xBA\xC3\xDF\xB2\xBB\xBE\xF5\xCF\xFE\xA3\xAC"
                            "Spring sleep knows no dawn.\r\n";

hall::RoundPlan planOf(const std::string& title, std::optional<std::int64_t> startsAtMs,
                       std::vector<hall::RosterEntry> roster = {})
{
    hall::RoundPlan plan;
    plan.title = title;
    plan.sampleName = "春晓.txt";
    plan.sampleBytes = kSample;
    plan.minutes = 3;
    plan.startsAtMs = startsAtMs;
    plan.roster = std::move(roster);
    return plan;
}

/** What a watcher reports on its thread, kept for the test, with when it came. */
class WatcherLog
{
public:
    RoundWatcher::NewsReport news()
    {
        return [this](const hall::RoundNews& news) {
            std::lock_guard lock(m_mutex);
            m_news.push_back(news);
        };
    }
    RoundWatcher::StartReport start()
    {
        return [this](const hall::RoundStart& start) {
            std::lock_guard lock(m_mutex);
            m_starts.push_back(start);
            m_startSeenAtMs.push_back(systemMs());
        };
    }
    std::size_t newsCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_news.size();
    }
    std::optional<hall::RoundNews> lastNews() const
    {
        std::lock_guard lock(m_mutex);
        if (m_news.empty())
            return std::nullopt;
        return m_news.back();
    }
    std::vector<hall::RoundStart> starts() const
    {
        std::lock_guard lock(m_mutex);
        return m_starts;
    }
    std::int64_t startSeenAtMs(std::size_t i) const
    {
        std::lock_guard lock(m_mutex);
        return m_startSeenAtMs.at(i);
    }
    /** Whether the latest news is of the round with that id, and holds for `also`. */
    bool tells(const std::string& id,
               const std::function<bool(const hall::SeatRound&)>& also = {}) const
    {
        const auto news = lastNews();
        return news && news->problem.empty() && news->round && news->round->round.id == id &&
               (!also || also(*news->round));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<hall::RoundNews> m_news;
    std::vector<hall::RoundStart> m_starts;
    std::vector<std::int64_t> m_startSeenAtMs;
};

TEST(RoundWatcher, HearsOfARoundAtOnceAndByItsPollWhenNoNoticeComes)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"W01", "W02"});
    PgConnection organiser(cluster().admin(database));
    WatcherLog log;
    RoundWatcher watcher(pcs[0]->settings, log.news(), log.start());
    ASSERT_TRUE(eventually([&] { return log.newsCount() > 0; }));
    EXPECT_FALSE(log.lastNews()->round) << "no round yet";
    EXPECT_TRUE(log.lastNews()->problem.empty()) << log.lastNews()->problem;
    EXPECT_LT(std::abs(log.lastNews()->clock.offsetMs), 1000) << "one machine, one clock";

    // Told: well within a poll's period, so by the notice.
    const auto created = std::chrono::steady_clock::now();
    const std::string first = hall::createRound(
        organiser, planOf("上午赛", serverNowMs(database) + 3'600'000, {{"W01", "张三", "一班"}}));
    ASSERT_TRUE(eventually([&] { return log.tells(first); }, 20));
    EXPECT_LT(std::chrono::steady_clock::now() - created, RoundWatcher::kPollPeriod / 2);
    const hall::SeatRound told = *log.lastNews()->round;
    EXPECT_EQ(told.round.title, "上午赛");
    EXPECT_EQ(told.round.minutes, 3);
    ASSERT_TRUE(told.mine);
    EXPECT_EQ(told.mine->name, "张三");
    EXPECT_EQ(told.mine->group, "一班");
    EXPECT_TRUE(log.starts().empty());

    // No notice (as when one is lost in a reconnect): the poll finds the change.
    PgConnection admin(cluster().admin(database));
    admin.exec("ALTER TABLE quarvel_hall.rounds DISABLE TRIGGER announce_round");
    const std::string earlier =
        hall::createRound(organiser, planOf("提前赛", serverNowMs(database) + 1'800'000));
    ASSERT_TRUE(eventually([&] { return log.tells(earlier); },
                           2.0 * RoundWatcher::kPollPeriod.count() / 1000 + 5));
    EXPECT_FALSE(log.lastNews()->round->mine) << "a round without a roster";

    // A round whose roster leaves this seat out is none of its business.
    admin.exec("ALTER TABLE quarvel_hall.rounds ENABLE TRIGGER announce_round");
    const std::string others = hall::createRound(
        organiser, planOf("二班赛", serverNowMs(database) + 60'000, {{"W02", "李四", "二班"}}));
    hall::endRound(organiser, earlier);
    ASSERT_TRUE(eventually([&] { return log.tells(first); }, 20))
        << "the cancelled round leaves the first to come";
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(log.lastNews()->round->round.id, others);
}

TEST(RoundWatcher, StartsAtTheStartWithTheTextAndCarriesTheStartAndProgress)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"W03"});
    PgConnection organiser(cluster().admin(database));
    WatcherLog log;
    RoundWatcher watcher(pcs[0]->settings, log.news(), log.start());
    ASSERT_TRUE(eventually([&] { return log.newsCount() > 0; }));

    const std::int64_t startsAt = serverNowMs(database) + 2500;
    const std::string id = hall::createRound(organiser, planOf("计时赛", startsAt));
    ASSERT_TRUE(eventually([&] { return log.tells(id); }));
    ASSERT_TRUE(eventually([&] { return !log.starts().empty(); }, 20));
    const hall::RoundStart start = log.starts().front();
    EXPECT_EQ(start.round.round.id, id);
    EXPECT_EQ(start.sampleBytes, kSample);
    // The server and this test share a clock: the start came no earlier than the round's.
    EXPECT_GE(log.startSeenAtMs(0), startsAt - 50);
    EXPECT_GE(start.startedAtMs, startsAt - 50);
    EXPECT_EQ(start.latenessMs, std::max<std::int64_t>(0, start.startedAtMs - startsAt));

    watcher.postStart(id, start.startedAtMs, "钱七");
    watcher.postStart(id, start.startedAtMs + 5000, "孙八"); // recorded once
    hall::SeatProgress progress;
    progress.typedBytes = 6;
    progress.correctBytes = 5;
    progress.wrongBytes = 1;
    progress.keystrokeLog = std::string("\0\x01\xFF log", 8);
    watcher.postProgress(id, progress);
    ASSERT_TRUE(eventually([&] {
        const auto board = hall::readProgress(organiser, id);
        return board.size() == 1 && board[0].typedBytes == 6;
    }));
    auto board = hall::readProgress(organiser, id);
    EXPECT_EQ(board[0].seat, "W03");
    EXPECT_EQ(board[0].name, "钱七") << "the round has no roster: the start names its typist";
    // The start is the server's: heard once the PC began, never before.
    EXPECT_GE(board[0].startedAtMs, start.startedAtMs - 50);
    EXPECT_LT(board[0].startedAtMs, start.startedAtMs + 20'000);
    EXPECT_EQ(board[0].keystrokeLog, progress.keystrokeLog);
    // The latest replaces what was not sent yet.
    for (int typed = 7; typed <= 40; ++typed) {
        progress.typedBytes = typed;
        progress.correctBytes = typed - 1;
        watcher.postProgress(id, progress);
    }
    ASSERT_TRUE(eventually([&] {
        const auto now = hall::readProgress(organiser, id);
        return now.size() == 1 && now[0].typedBytes == 40;
    }));

    // The organiser gives more time, then ends it early: the PC hears of both.
    hall::extendRound(organiser, id, 2);
    ASSERT_TRUE(eventually([&] {
        return log.tells(id, [](const hall::SeatRound& r) { return r.round.minutes == 5; });
    }));
    hall::endRound(organiser, id);
    ASSERT_TRUE(eventually([&] {
        return log.tells(id,
                         [](const hall::SeatRound& r) { return r.round.endedAtMs.has_value(); });
    }));
    EXPECT_EQ(log.starts().size(), 1u) << "one start a round";
    EXPECT_EQ(count(database, "SELECT count(*) FROM quarvel_hall.round_starts"), 1);
}

TEST(RoundWatcher, AServerStoppedMidRoundIsReportedAndTheProgressResumesAfterItsRestart)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"W04"});
    const std::string id = [&] {
        PgConnection organiser(cluster().admin(database));
        return hall::createRound(organiser, planOf("断线赛", std::nullopt));
    }();
    WatcherLog log;
    RoundWatcher watcher(pcs[0]->settings, log.news(), log.start());
    ASSERT_TRUE(eventually([&] { return !log.starts().empty(); }));
    watcher.postStart(id, log.starts().front().startedAtMs, "考生");
    hall::SeatProgress progress;
    progress.typedBytes = 1;
    progress.correctBytes = 1;
    progress.keystrokeLog = "log";
    watcher.postProgress(id, progress);
    const auto progressOnServer = [&](std::int64_t typed) {
        PgConnection organiser(cluster().admin(database));
        const auto board = hall::readProgress(organiser, id);
        return board.size() == 1 && board[0].typedBytes == typed;
    };
    ASSERT_TRUE(eventually([&] { return progressOnServer(1); }));

    cluster().stop();
    // The typing goes on meanwhile; the figures not sent are replaced by newer ones.
    for (int typed = 2; typed <= 30; ++typed) {
        progress.typedBytes = typed;
        progress.correctBytes = typed;
        watcher.postProgress(id, progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool reported = eventually([&] {
        const auto news = log.lastNews();
        return news && !news->problem.empty();
    });
    cluster().start();
    EXPECT_TRUE(reported) << "the server's absence was not said";
    EXPECT_TRUE(log.lastNews()->round) << "the round is kept while the server is away";
    ASSERT_TRUE(eventually([&] { return progressOnServer(30); }, 40));
    EXPECT_TRUE(eventually([&] { return log.tells(id); }, 20)) << "the problem stays said";
    EXPECT_EQ(log.starts().size(), 1u) << "the round was started again after the reconnect";
}

} // namespace
