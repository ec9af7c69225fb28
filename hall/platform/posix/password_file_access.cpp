// libpq on POSIX systems passes over a password file that its group or others may read, or
// that it cannot read: each said aloud here, with the command that mends it.
#include "hall/password_file_access.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quarvel::hall {

namespace {

std::string accountName(uid_t uid)
{
    const passwd* account = ::getpwuid(uid);
    return account ? account->pw_name : "用户 " + std::to_string(uid);
}

} // namespace

std::string passwordFileAccessProblem(const std::string& path, const std::string& seat)
{
    const std::string named = "密码文件 " + path;
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return named +
               (errno == ENOENT ? " 不存在" : std::string(" 无法查看: ") + std::strerror(errno)) +
               ": 请把组织者给座位 " + seat + " 的 Contest.pgpass 复制到那里";
    if (!S_ISREG(info.st_mode))
        return named + " 不是普通文件: 请换成组织者给座位 " + seat + " 的 Contest.pgpass";
    if (info.st_uid != ::geteuid())
        return named + " 属于 " + accountName(info.st_uid) + ", 不属于运行本程序的帐户 " +
               accountName(::geteuid()) + ": 请运行 chown " + accountName(::geteuid()) + " " + path;
    // libpq uses no file that its group or others may read.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return named + " 别人也能读写 (权限 " + mode + "), 不会被使用: 请运行 chmod 600 " + path;
    }
    if (::access(path.c_str(), R_OK) != 0)
        return named + " 读不了: " + std::strerror(errno) + ": 请运行 chmod 600 " + path;
    return {};
}

} // namespace quarvel::hall
