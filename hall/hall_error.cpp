// libpq reports a failed connection in English; the typist is told what it means.
#include "hall_error.h"

namespace quarvel::hall {

namespace {

bool says(const std::string& message, const char* words)
{
    return message.find(words) != std::string::npos;
}

std::string firstLine(const std::string& message)
{
    const std::size_t end = message.find('\n');
    return message.substr(0, end);
}

} // namespace

std::string connectionFailure(const std::string& libpqMessage)
{
    const std::string detail = " (" + firstLine(libpqMessage) + ")";
    if (says(libpqMessage, "password authentication failed") ||
        says(libpqMessage, "no password supplied") || says(libpqMessage, "role \"") ||
        says(libpqMessage, "authentication failed"))
        return "比赛服务器不接受本座位的用户名或密码" + detail;
    if (says(libpqMessage, "could not translate host name") ||
        says(libpqMessage, "Name or service not known"))
        return "找不到比赛服务器" + detail;
    if (says(libpqMessage, "SSL") || says(libpqMessage, "ssl"))
        return "比赛服务器不能建立所要求的加密连接" + detail;
    if (says(libpqMessage, "database \"") && says(libpqMessage, "does not exist"))
        return "比赛服务器上没有这个比赛数据库" + detail;
    return "连不上比赛服务器" + detail;
}

} // namespace quarvel::hall
