// A hall PC's running test told to the server while it runs, on the test loop's clock: its
// start at its first second, how far it is every 5 s, the figures it ends with, and nothing
// once it has ended.
#include "core/ansi_text.h"
#include "pc/live_stream.h"
#include "pc_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarvel;

namespace {

struct Post
{
    std::string testId;
    std::int32_t minutes = -1; ///< a start; -1: progress
    std::int64_t typedBytes = -1;
    std::int64_t atMs = 0;
};

class RecordedPosts : public pc::LivePosts
{
public:
    explicit RecordedPosts(const quarvel::testing::TestLoop& loop) : m_loop(loop) {}
    void postLiveStart(const std::string& testId, std::int32_t minutes) override
    {
        posts.push_back({testId, minutes, -1, m_loop.now});
    }
    void postLiveProgress(const std::string& testId, std::int64_t typedBytes) override
    {
        posts.push_back({testId, -1, typedBytes, m_loop.now});
    }
    std::vector<Post> posts;

private:
    const quarvel::testing::TestLoop& m_loop;
};

class LiveStreamTest : public ::testing::Test, protected quarvel::testing::PcFixture
{
protected:
    LiveStreamTest() { run.streamTo(&stream); }
    RecordedPosts posts{loop};
    pc::LiveStream stream{posts, [this] { return loop.now; }};
};

TEST_F(LiveStreamTest, ATestIsToldFromItsFirstSecondToItsLast)
{
    elements.setText(core::TextElement::Edit1, core::ansiFromUtf8("张三"));
    elements.setText(core::TextElement::MaskEdit1, "1");
    elements.setText(core::TextElement::MaskEdit3, "3");
    run.test().Button1Click();
    ASSERT_TRUE(run.test().running());
    const std::string id = run.test().testId();
    loop.advance(1000);
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].testId, id);
    EXPECT_EQ(posts.posts[0].minutes, 1);
    elements.type("sam");
    loop.advance(10'000);
    elements.type("sample");
    loop.advance(60'000);
    EXPECT_FALSE(run.test().running());
    std::vector<std::int64_t> every;
    for (std::size_t i = 1; i < posts.posts.size(); ++i) {
        EXPECT_EQ(posts.posts[i].testId, id);
        EXPECT_EQ(posts.posts[i].minutes, -1) << "one start a test";
        every.push_back(posts.posts[i].atMs - posts.posts[i - 1].atMs);
    }
    // Every 5 s from the start, then each of the last seconds with the figures it ends with.
    ASSERT_GE(every.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(every[i], 5000) << i;
    EXPECT_EQ(posts.posts[2].typedBytes, 3);
    EXPECT_EQ(posts.posts.back().typedBytes, 6);
    EXPECT_LE(posts.posts.back().atMs, 60'000);

    // A second test is a start of its own.
    const std::size_t before = posts.posts.size();
    elements.setText(core::TextElement::Edit1, core::ansiFromUtf8("李四"));
    run.test().Button1Click();
    loop.advance(1000);
    ASSERT_EQ(posts.posts.size(), before + 1);
    EXPECT_NE(posts.posts.back().testId, id);
    EXPECT_EQ(posts.posts.back().minutes, 1);
}

} // namespace
