// A seat's round without a window, on a clock the test moves: the countdown, the start at the
// server's clock, the progress streamed, an extension, an early end, and one watcher a folder.
#include "core/ansi_text.h"
#include "core/running_test.h"
#include "core/sha256.h"
#include "pc/hall/round_watch.h"
#include "pc/hall/seat_round.h"
#include "pc_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace quarvel;

namespace {

/** What the seat posted, kept in place of sending it. */
struct Posted
{
    std::vector<std::pair<std::string, std::int64_t>> starts;
    std::vector<std::string> names; ///< each start's typist
    std::vector<hall::SeatProgress> progress;
};

class KeptPosts : public pc::RoundPosts
{
public:
    explicit KeptPosts(Posted& posted) : m_posted(posted) {}
    void postStart(const std::string& roundId, std::int64_t startedAtMs,
                   const std::string& name) override
    {
        m_posted.starts.emplace_back(roundId, startedAtMs);
        m_posted.names.push_back(name);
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
    EXPECT_EQ(posted.names, std::vector<std::string>{"张三"}) << "the start names its typist";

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

/** The round's test the journal held when the program was killed: 2 s late, "ab" typed. */
core::RunningTest killedTest()
{
    core::RunningTest test;
    test.id = "killed-test";
    test.name = core::ansiFromUtf8("张三");
    test.minutes = 3;
    test.sampleSha256 = core::sha256Hex(kSample);
    test.secondsLeft = 120;
    test.typed = "ab";
    test.startedUtc = 1'797'411'500'000;
    test.roundId = "round-1";
    test.startLatenessMs = 2000;
    return test;
}

TEST_F(SeatRoundTest, APcStartedAgainMidRoundGoesOnWithItsTestForTheTimeTheRoundHasLeft)
{
    // Killed in the round, which began 81 s ago; its seat began 2 s late, so 101 s are left.
    journal.left = killedTest();
    run.test().offerUnfinished();
    const hall::SeatRound seat = seatRound(3, kNow - 81'000);
    round.news(newsOf(seat));
    EXPECT_FALSE(run.test().running());
    round.start(startOf(seat, pcNow(), 81'000));
    ASSERT_TRUE(run.test().running());
    EXPECT_EQ(run.test().RemainingSeconds, 101);
    EXPECT_EQ(elements.typedText(), "ab");
    EXPECT_EQ(sampleBox(), "abcdefgh");
    ASSERT_EQ(posted.starts.size(), 1u);
    EXPECT_EQ(posted.starts[0].second, kNow - 79'000) << "its first start, which the server keeps";
    loop.advance(2000);
    ASSERT_FALSE(posted.progress.empty());
    EXPECT_EQ(posted.progress.back().typedBytes, 2);
    EXPECT_EQ(posted.progress.back().latenessMs, 2000);
    loop.advance(99'000);
    EXPECT_FALSE(run.test().running()) << "it ends with the round";
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].id, "killed-test");
    EXPECT_EQ(history.rows[0].status, "resumed");
    EXPECT_EQ(history.rows[0].roundId, "round-1");
    // Told of the round again: it is typed here, nothing starts.
    round.start(startOf(seat, pcNow(), 182'000));
    EXPECT_FALSE(run.test().running());
}

TEST_F(SeatRoundTest, AHeldTestWhoseRoundIsOverIsKeptAsItStoodAndNoFreshTestBegins)
{
    struct Case
    {
        const char* name;
        std::optional<hall::RoundNews> news;
        std::int64_t roundStartedAgoMs;
        std::optional<std::int64_t> endedAgoMs;
    };
    const Case cases[] = {
        {"the start comes past the seat's end", std::nullopt, 190'000, std::nullopt},
        {"the server names no round", hall::RoundNews{}, 0, std::nullopt},
        {"its round ended early", std::nullopt, 60'000, 5000},
        {"its round is over by its length", std::nullopt, 200'000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.rows.clear();
        journal.left = killedTest();
        run.test().offerUnfinished();
        hall::SeatRound seat = seatRound(3, pcNow() - c.roundStartedAgoMs);
        if (c.endedAgoMs)
            seat.round.endedAtMs = pcNow() - *c.endedAgoMs;
        if (std::string(c.name).starts_with("the start"))
            round.start(startOf(seat, pcNow(), c.roundStartedAgoMs));
        else
            round.news(c.news ? *c.news : newsOf(seat));
        EXPECT_FALSE(run.test().running());
        EXPECT_EQ(run.test().heldRoundTest(), nullptr);
        ASSERT_EQ(history.rows.size(), 1u);
        EXPECT_EQ(history.rows[0].status, "interrupted");
        EXPECT_EQ(history.rows[0].id, "killed-test");
        round.start(startOf(seat, pcNow(), c.roundStartedAgoMs));
        EXPECT_FALSE(run.test().running()) << "a second test of the round never begins";
    }
}

TEST_F(SeatRoundTest, TheTypistsOwnTestsAreRefusedOnlyShortlyBeforeARoundsStart)
{
    struct Case
    {
        const char* name;
        std::int64_t startsInMs;
        bool refused;
    };
    const Case cases[] = {
        {"a round tomorrow", 24LL * 3600'000, false},
        {"a round in six minutes", 6 * 60'000, false},
        {"a round in five minutes", 5 * 60'000, true},
        {"a round in ten seconds", 10'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        elements.messages.clear();
        round.news(newsOf(seatRound(10, pcNow() + c.startsInMs)));
        EXPECT_EQ(round.takeButton1(), c.refused);
        EXPECT_EQ(elements.messages.size(), c.refused ? 1u : 0u);
    }
}

TEST_F(SeatRoundTest, AfterTheRoundTheMinutesBoxHoldsWhatItHeldBefore)
{
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "ended early" : "to its end");
        elements.setText(core::TextElement::MaskEdit1, "7");
        hall::SeatRound seat = seatRound(1, pcNow());
        seat.round.id = early ? "round-early" : "round-full";
        round.start(startOf(seat, pcNow()));
        ASSERT_TRUE(run.test().running());
        EXPECT_EQ(elements.text(core::TextElement::MaskEdit1), "1");
        loop.advance(early ? 20'000 : 60'000);
        if (early) {
            seat.round.endedAtMs = pcNow();
            round.news(newsOf(seat));
        }
        EXPECT_FALSE(run.test().running());
        EXPECT_EQ(elements.text(core::TextElement::MaskEdit1), "7");
    }
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[0].minutes, 1) << "the round's minutes in its record";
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
