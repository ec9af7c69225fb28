// Each check is one libpq makes quietly (or one that makes it fail quietly), said aloud.
#include "password_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace quarvel::hall {

namespace {

std::string accountName(uid_t uid)
{
    const passwd* account = ::getpwuid(uid);
    return account ? account->pw_name : "用户 " + std::to_string(uid);
}

/** The line's fields, split at the colons that are not escaped; escapes removed. */
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

bool hasLineFor(std::ifstream& file, const std::string& seat)
{
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() >= 5 && (fields[3] == seat || fields[3] == "*"))
            return true;
    }
    return false;
}

} // namespace

std::string passwordFileProblem(const std::string& path, const std::string& seat)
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
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return named + " 读不了: " + std::strerror(errno) + ": 请运行 chmod 600 " + path;
    if (!hasLineFor(file, seat))
        return named + " 里没有座位 " + seat + " 的密码: 请换成组织者给座位 " + seat +
               " 的 Contest.pgpass";
    return {};
}

} // namespace quarvel::hall
