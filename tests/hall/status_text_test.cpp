// What the typing window's corner and its tooltip say for each state of the sending.
#include "hall/status_text.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

// Each row fills a HallStatus by hand and gives it to statusText, so neither a sender nor a server
// takes part.
TEST(StatusText, EachStateIsToldApart)
{
    struct Case
    {
        const char* what;
        std::int64_t waiting;
        bool connected;
        const char* problem;
        std::int64_t setAside;
        std::int64_t keptHome;
        const char* corner;
        // A fragment the tooltip must contain; the corner is compared whole, so any change to its
        // wording fails here.
        const char* inTooltip;
    };
    // With 2 waiting and a problem set, `connected` decides the corner: false gives 未连上比赛服务器, true
    // gives 比赛服务器拒绝.
    const Case cases[] = {
        {"nominal: all sent", 0, true, "", 0, 0, "已上传", "都已在比赛服务器上"},
        {"nominal: being sent", 3, true, "", 0, 0, "待上传 3", "3 个测试"},
        {"robustness: the server cannot be reached", 2, false, "连不上比赛服务器 (timeout expired)",
         0, 0, "待上传 2 (未连上比赛服务器)", "timeout expired"},
        {"robustness: the server answers no", 2, true, "比赛服务器不接受本座位的用户名或密码", 0, 0,
         "待上传 2 (比赛服务器拒绝)", "用户名或密码"},
        {"robustness: nothing waits, the server unreachable", 0, false, "连不上比赛服务器", 0, 0,
         "未连上比赛服务器", "连不上"},
        {"robustness: a test set aside", 0, true, "", 1, 0, "已上传 拒收 1", "violates check"},
        {"nominal: tests from before the contest", 0, true, "", 0, 4, "已上传 赛前 4",
         "2026-12-16T08:00:00Z"},
    };
    for (const Case& c : cases) {
        // The rows share the same expectations, so a failure needs this label to tell which row
        // broke.
        SCOPED_TRACE(c.what);
        hall::HallStatus status;
        status.waiting = c.waiting;
        status.connected = c.connected;
        status.problem = c.problem;
        status.setAside = c.setAside;
        // Set for every row, though only the one with setAside 1 looks for it in the tooltip.
        status.setAsideReason = "violates check";
        status.keptHome = c.keptHome;
        const hall::StatusText text = hall::statusText(status, "2026-12-16T08:00:00Z");
        EXPECT_EQ(text.corner, c.corner);
        EXPECT_NE(text.tooltip.find(c.inTooltip), std::string::npos) << text.tooltip;
    }
}

} // namespace
