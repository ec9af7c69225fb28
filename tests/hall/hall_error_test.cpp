// What a typist is told for each failure libpq reports in English.
#include "hall/hall_error.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

TEST(HallError, EachLibpqFailureIsToldForWhatItIs)
{
    const struct
    {
        const char* what;
        const char* libpq;
        const char* told;
    } cases[] = {
        {"nominal: a wrong password", "FATAL:  password authentication failed for user \"A01\"",
         "比赛服务器不接受本座位的用户名或密码"},
        {"nominal: no such host", "could not translate host name \"hall\" to address",
         "找不到比赛服务器"},
        {"nominal: the encryption asked for is not there",
         "server does not support SSL, but SSL was required", "比赛服务器不能建立所要求的加密连接"},
        {"robustness: the server went away under an encrypted connection",
         "SSL SYSCALL error: EOF detected", "比赛服务器断开了连接"},
        {"robustness: the server restarted under a plain connection",
         "server closed the connection unexpectedly\n\tThis probably means the server terminated "
         "abnormally",
         "比赛服务器断开了连接"},
        {"robustness: the server was stopped",
         "FATAL:  terminating connection due to administrator command", "比赛服务器断开了连接"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string told = hall::connectionFailure(c.libpq);
        EXPECT_TRUE(told.starts_with(c.told)) << told;
        EXPECT_EQ(told.find("加密") != std::string::npos,
                  std::string(c.told).find("加密") != std::string::npos)
            << "only a failure of the encryption blames it: " << told;
    }
}

} // namespace
