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

namespace {

bool rejectsLogin(const std::string& libpqMessage)
{
    return says(libpqMessage, "password authentication failed") ||
           says(libpqMessage, "no password supplied") || says(libpqMessage, "role \"") ||
           says(libpqMessage, "authentication failed");
}

bool lacksDatabase(const std::string& libpqMessage)
{
    return says(libpqMessage, "database \"") && says(libpqMessage, "does not exist");
}

} // namespace

std::string connectionFailure(const std::string& libpqMessage, const std::string& who)
{
    const std::string detail = " (" + firstLine(libpqMessage) + ")";
    if (rejectsLogin(libpqMessage))
        return "比赛服务器不接受" + who + "的用户名或密码" + detail;
    if (says(libpqMessage, "could not translate host name") ||
        says(libpqMessage, "Name or service not known"))
        return "找不到比赛服务器" + detail;
    // An encrypted connection the server closed, or never answered: it went away (stopped,
    // restarted, its machine off), which says nothing against the encryption.
    if (says(libpqMessage, "SSL SYSCALL error") || says(libpqMessage, "EOF detected") ||
        says(libpqMessage, "server closed the connection unexpectedly") ||
        says(libpqMessage, "terminating connection due to administrator command"))
        return "比赛服务器断开了连接 (服务器可能已停止或正在重新启动)" + detail;
    if (says(libpqMessage, "SSL") || says(libpqMessage, "ssl"))
        return "比赛服务器不能建立所要求的加密连接" + detail;
    if (lacksDatabase(libpqMessage))
        return "比赛服务器上没有这个比赛数据库" + detail;
    return "连不上比赛服务器" + detail;
}

HallError connectionError(const std::string& libpqMessage, const std::string& who)
{
    // The server that turns a login away, or has no such database, is there and answering.
    const bool answered = rejectsLogin(libpqMessage) || lacksDatabase(libpqMessage) ||
                          says(libpqMessage, "too many connections") ||
                          says(libpqMessage, "connection slots are reserved") ||
                          says(libpqMessage, "server does not support SSL");
    return HallError(connectionFailure(libpqMessage, who),
                     answered ? HallError::Kind::Refused : HallError::Kind::Unreachable);
}

} // namespace quarvel::hall
