// The hall link without a window: nothing without a Contest.ini, a bad one said once, and the
// sender's failures said once and never in the middle of a test, while the corner follows each.
#include "hall/hall_sender.h"
#include "pc/hall/hall_link.h"
#include "test_loop.h"
#include "tests/support/kept_records.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace quarvel;

namespace {

/** What the window would show. */
class ShownHall : public pc::HallView
{
public:
    void showStatus(const std::string& corner, const std::string& tooltip) override
    {
        statuses.emplace_back(corner, tooltip);
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::pair<std::string, std::string>> statuses;
    std::vector<std::string> messages;
};

class HallLinkTest : public ::testing::Test
{
protected:
    std::unique_ptr<pc::HallLink> open()
    {
        auto link =
            std::make_unique<pc::HallLink>(loop, folder.folder(), folder.path("History.db"));
        link->attach(shown, [this] { return testRunning; });
        return link;
    }
    /** A hall at an address where nothing listens: every attempt is refused at once. */
    void writeUnreachableHall()
    {
        folder.write("Contest.ini",
                     "[Contest]\nServer=host=127.0.0.1 port=1 dbname=contest\nSeat=A01\n");
        folder.write("Contest.pgpass", "*:*:*:A01:pass\n");
        std::filesystem::permissions(folder.path("Contest.pgpass"),
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace);
    }

    quarvel::testing::TempFolder folder;
    quarvel::testing::TestLoop loop;
    ShownHall shown;
    bool testRunning = false;
};

TEST_F(HallLinkTest, WithoutAContestFileNothingIsShownAndTestsStayHome)
{
    const auto link = open();
    EXPECT_FALSE(link->contestPc());
    EXPECT_FALSE(link->firstStatus());
    quarvel::testing::KeptHistory local;
    EXPECT_EQ(&link->history(local), &local);
    link->showSettingsProblem();
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(HallLinkTest, ABadContestFileIsSaidOnceNamingTheKey)
{
    folder.write("Contest.ini", "[Contest]\nServer=host=hall.example\n");
    const auto link = open();
    EXPECT_TRUE(link->contestPc());
    EXPECT_FALSE(link->settingsUsable());
    const auto first = link->firstStatus();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->corner, "比赛设置有误");
    EXPECT_NE(first->tooltip.find("Seat"), std::string::npos) << first->tooltip;
    link->showSettingsProblem();
    link->showSettingsProblem();
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(shown.messages[0].find("Seat"), std::string::npos) << shown.messages[0];
}

TEST_F(HallLinkTest, AFailureIsSaidOnceAndNeverInTheMiddleOfATest)
{
    writeUnreachableHall();
    const auto link = open();
    ASSERT_EQ(link->firstStatus()->corner, "正在连接比赛服务器");
    // The sender's first attempt, refused, comes through the loop from the sender's thread.
    while (shown.statuses.empty())
        loop.runPostedOnceArrived();
    EXPECT_EQ(shown.statuses.back().first, "未连上比赛服务器");
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(shown.messages[0].find("连不上比赛服务器"), std::string::npos) << shown.messages[0];

    hall::HallStatus refused;
    refused.connected = true;
    refused.problem = "比赛服务器不接受本座位的用户名或密码";
    testRunning = true;
    link->report(refused);
    EXPECT_EQ(shown.messages.size(), 1u) << "held back while the test runs";
    EXPECT_EQ(shown.statuses.back().first, "比赛服务器拒绝");
    testRunning = false;
    link->report(refused);
    link->report(refused);
    ASSERT_EQ(shown.messages.size(), 2u);
    EXPECT_NE(shown.messages[1].find("用户名或密码"), std::string::npos);
    link->report(hall::HallStatus{});
    link->report(refused);
    EXPECT_EQ(shown.messages.size(), 3u) << "said again once it had come right in between";
}

TEST_F(HallLinkTest, AStatusBeforeTheWindowIsShownWhenItComes)
{
    writeUnreachableHall();
    pc::HallLink link(loop, folder.folder(), folder.path("History.db"));
    hall::HallStatus sent;
    sent.connected = true;
    link.report(sent);
    link.attach(shown, [] { return false; });
    ASSERT_FALSE(shown.statuses.empty());
    EXPECT_EQ(shown.statuses.back().first, "已上传");
}

} // namespace
