// A seat's round without a window, on a clock the test moves: the countdown, the start at the
// server's clock, the progress streamed, an extension, an early end, and one watcher a folder.
#include "core/ansi_text.h"
#include "core/sha256.h"
#include "pc/hall/round_watch.h"
#include "pc/hall/seat_round.h"
#include "pc_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

using namespace quarvel;

namespace {

/** What the seat posted, kept in place of sending it. */
struct Posted
{
    std::vector<std::pair<std::string, std::int64_t>> starts;
    std::vector<hall::SeatProgress> progress;
};

class KeptPosts : public pc::RoundPosts
{
public:
    explicit KeptPosts(Posted& posted) : m_posted(posted) {}
    void postStart(const std::string& roundId, std::int64_t startedAtMs) override
    {
        m_posted.starts.emplace_back(roundId, startedAtMs);
    }
    void postProgress(const std::string&, hall::SeatProgress progress) override
    {
        m_posted.progress.push_back(std::move(progress));
    }

private:
    Posted& m_posted;
};

const std::string kSample = "abcdefgh";

class SeatRoundTest : public ::testing::Test, protected quarvel::testing::PcFixture
{
protected:
    SeatRoundTest()
    {
        round.setPosts(std::make_unique<KeptPosts>(posted));
        run.follow(round);
    }

    static hall::SeatRound seatRound(int minutes, std::int64_t startsAtMs)
    {
        hall::SeatRound seat;
        seat.round.id = "round-1";
        seat.round.title = "冬季决赛";
        seat.round.minutes = minutes;
        seat.round.startsAtMs = startsAtMs;
        seat.round.hasRoster = true;
        seat.mine = hall::RosterEntry{"A01", "张三", "一班"};
        return seat;
    }
    static hall::RoundNews newsOf(const hall::SeatRound& seat, std::int64_t offsetMs = 0)
    {
        hall::RoundNews news;
        news.round = seat;
        news.clock.offsetMs = offsetMs;
        return news;
    }
    hall::RoundStart startOf(const hall::SeatRound& seat, std::int64_t startedAtMs,
                             std::int64_t latenessMs = 0) const
    {
        hall::RoundStart start;
        start.round = seat;
        start.sampleBytes = kSample;
        start.startedAtMs = startedAtMs;
        start.latenessMs = latenessMs;
        return start;
    }
    std::string sampleBox() const { return core::utf8FromAnsi(elements.sample.text); }

    Posted posted;
};

TEST_F(SeatRoundTest, TheCountdownRunsOnTheLoopsClockAndTheServersOffset)
{
    round.news(newsOf(seatRound(10, kNow + 90'000)));
    EXPECT_EQ(sampleBox(), "比赛: 冬季决赛\r\n时长: 10 分钟\r\n距开始还有 01:30");
    EXPECT_EQ(core::utf8FromAnsi(elements.text(core::TextElement::Edit1)), "张三");
    EXPECT_TRUE(elements.inputLocked);
    loop.advance(1000);
    EXPECT_EQ(sampleBox(), "比赛: 冬季决赛\r\n时长: 10 分钟\r\n距开始还有 01:29");
    // The server's clock is five seconds ahead of this PC's: the start is nearer.
    round.news(newsOf(seatRound(10, kNow + 90'000), 5000));
    EXPECT_EQ(sampleBox(), "比赛: 冬季决赛\r\n时长: 10 分钟\r\n距开始还有 01:24");
    loop.advance(84'000);
    EXPECT_EQ(sampleBox(), "比赛: 冬季决赛\r\n时长: 10 分钟\r\n比赛已开始, 正在取比赛的文章");
    EXPECT_FALSE(run.test().running()) << "the test starts with the text, not by this clock";
}

TEST_F(SeatRoundTest, TheStartComesAtTheServersClockAndTheProgressFollowsEveryTwoSeconds)
{
    const std::int64_t offset = -3000; // the server's clock behind this PC's
    round.news(newsOf(seatRound(1, kNow + 10'000), offset));
    loop.advance(13'000);
    const std::int64_t serverStart = pcNow() + offset;
    round.start(startOf(seatRound(1, kNow + 10'000), serverStart));
    ASSERT_TRUE(run.test().running());
    EXPECT_EQ(run.test().roundId(), "round-1");
    EXPECT_EQ(run.test().RemainingSeconds, 60);
    EXPECT_EQ(sampleBox(), "abcdefgh");
    ASSERT_EQ(posted.starts.size(), 1u);
    EXPECT_EQ(posted.starts[0], std::make_pair(std::string("round-1"), serverStart));

    elements.type("abx");
    EXPECT_TRUE(posted.progress.empty()) << "nothing is posted on a keystroke";
    loop.advance(2000);
    ASSERT_FALSE(posted.progress.empty());
    EXPECT_EQ(posted.progress.back().typedBytes, 3);
    EXPECT_EQ(posted.progress.back().wrongBytes, 1);
    EXPECT_EQ(posted.progress.back().startedAtMs, serverStart);
    EXPECT_EQ(posted.progress.back().sentAtMs, serverStart + 2000);
    EXPECT_EQ(posted.progress.back().keystrokeLog, run.test().keystrokeLog().bytes());

    loop.advance(57'000);
    elements.type("abcd");
    loop.advance(1000);
    EXPECT_FALSE(run.test().running());
    // The figures it ended with were posted just before the end, and nothing after it.
    EXPECT_EQ(posted.progress.back().typedBytes, 4);
    const std::size_t sent = posted.progress.size();
    loop.advance(10'000);
    EXPECT_EQ(posted.progress.size(), sent);
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].roundId, "round-1");
    EXPECT_EQ(history.rows[0].sampleSha256, core::sha256Hex(kSample));
    EXPECT_EQ(history.rows[0].name, "张三");
    // The round is not announced again once typed here.
    round.news(newsOf(seatRound(1, kNow + 10'000), offset));
    EXPECT_EQ(sampleBox(), "notice");
}

TEST_F(SeatRoundTest, TheRunningTestFollowsAnExtension)
{
    round.start(startOf(seatRound(1, kNow), kNow));
    loop.advance(30'000);
    round.news(newsOf(seatRound(3, kNow)));
    EXPECT_EQ(run.test().RemainingSeconds, 150);
    EXPECT_EQ(elements.text(core::TextElement::MaskEdit1), "3");
    round.news(newsOf(seatRound(3, kNow))); // told again: no more time
    EXPECT_EQ(run.test().RemainingSeconds, 150);
    loop.advance(149'000);
    EXPECT_TRUE(run.test().running());
    loop.advance(1000);
    EXPECT_FALSE(run.test().running());
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].minutes, 3);
}

TEST_F(SeatRoundTest, AnEarlyEndComesAtItsTimeOnTheServersClock)
{
    struct Case
    {
        const char* round;
        std::int64_t endsInMs; ///< from the news, on the server's clock
    };
    for (const Case c : {Case{"an end ahead", 4500}, Case{"an end already past", -1000}}) {
        SCOPED_TRACE(c.round);
        history.rows.clear();
        hall::SeatRound seat = seatRound(5, pcNow());
        seat.round.id = c.round;
        round.start(startOf(seat, pcNow()));
        ASSERT_TRUE(run.test().running());
        loop.advance(20'000);
        elements.type("ab");
        seat.round.endedAtMs = pcNow() + 2000 + c.endsInMs; // the server 2 s ahead
        round.news(newsOf(seat, 2000));
        if (c.endsInMs > 0) {
            loop.advance(c.endsInMs - 1);
            EXPECT_TRUE(run.test().running());
            loop.advance(1);
        }
        EXPECT_FALSE(run.test().running());
        EXPECT_EQ(posted.progress.back().typedBytes, 2) << "its figures posted as it ended";
        ASSERT_EQ(history.rows.size(), 1u);
        EXPECT_EQ(history.rows[0].roundId, c.round);
        const std::size_t sent = posted.progress.size();
        loop.advance(10'000);
        EXPECT_EQ(posted.progress.size(), sent) << "nothing posted after the end";
    }
}

TEST_F(SeatRoundTest, ARoundNoLongerNamedBeforeItsEndStopsItsTest)
{
    round.start(startOf(seatRound(5, kNow), kNow));
    loop.advance(30'000);
    hall::RoundNews unreachable;
    unreachable.round = seatRound(5, kNow);
    unreachable.problem = "未连上比赛服务器";
    round.news(hall::RoundNews{unreachable});
    EXPECT_TRUE(run.test().running()) << "the server cannot be asked: the test goes on";
    round.news(hall::RoundNews{});
    EXPECT_FALSE(run.test().running());
    EXPECT_EQ(history.rows.size(), 1u);
}

TEST_F(SeatRoundTest, NewsFromAnotherThreadComesThroughTheLoopAndNotAfterTheRoundHasGone)
{
    std::thread watcher([this] { round.reportNews(newsOf(seatRound(1, kNow + 90'000))); });
    watcher.join();
    EXPECT_FALSE(round.announced()) << "nothing happens beside the window's thread";
    loop.runPosted();
    EXPECT_TRUE(round.announced());

    auto gone = std::make_unique<pc::SeatRound>(loop, [this] { return pcNow(); });
    std::thread late([&] { gone->reportNews(newsOf(seatRound(1, kNow + 90'000))); });
    late.join();
    gone.reset();
    loop.runPosted(); // finds no round to report to
    EXPECT_TRUE(loop.errors.empty());
}

TEST_F(SeatRoundTest, OneCopyOfTheProgramAFolderWatchesTheRounds)
{
    EXPECT_EQ(pc::watchRounds(folder.folder(), round), nullptr) << "no Contest.ini, no hall";
    folder.write("Contest.ini",
                 "[Contest]\nServer=host=127.0.0.1 port=1 dbname=contest\nSeat=A01\n");
    folder.write("Contest.pgpass", "*:*:*:A01:pass\n");
    std::filesystem::permissions(folder.path("Contest.pgpass"),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    pc::SeatRound second{loop, [this] { return pcNow(); }};
    std::unique_ptr<pc::RoundPosts> watching = pc::watchRounds(folder.folder(), round);
    ASSERT_NE(watching, nullptr);
    EXPECT_EQ(pc::watchRounds(folder.folder(), second), nullptr);
    watching.reset(); // its thread stopped and joined, the folder let go
    EXPECT_NE(pc::watchRounds(folder.folder(), second), nullptr);
}

} // namespace
