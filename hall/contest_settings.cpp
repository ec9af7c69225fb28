// Contest.ini is read strictly: a key that is missing or wrong stops the hall with its name,
// rather than a PC that silently sends nothing, or sends as the wrong seat.
#include "contest_settings.h"

#include "hall_error.h"

#include "core/ini_reader.h"
#include "libpq.h"
#include "store/file_path.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace quarvel::hall {

namespace {

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

[[noreturn]] void refuse(const std::string& key, const std::string& why)
{
    throw HallError(std::string(kContestFileName) + " 的 " + key + " " + why);
}

/** What libpq makes of the string; refuses it with libpq's reason, or with a password in it. */
void checkConnectionString(const std::string& server)
{
    char* error = nullptr;
    PQconninfoOption* options = libpq().PQconninfoParse(server.c_str(), &error);
    if (options == nullptr) {
        const std::string why = error ? trimmed(error) : "out of memory";
        libpq().PQfreemem(error);
        refuse("Server", "不是有效的连接串: " + why);
    }
    std::unique_ptr<PQconninfoOption, decltype(libpq().PQconninfoFree)> kept(
        options, libpq().PQconninfoFree);
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (option->val == nullptr)
            continue;
        const std::string keyword = option->keyword;
        if (keyword == "password")
            refuse("Server", "里不能写密码: 密码放在 PasswordFile 所指的密码文件里");
        if (keyword == "user")
            refuse("Server", "里不能写用户名: 用户名就是 Seat");
    }
}

/** The digits at `at`, `count` of them, as a number; -1 when they are not all digits. */
int digits(const std::string& text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int daysIn(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

bool isUtcTime(const std::string& text)
{
    // Compared as text with the history's times, so only these two forms, each a real time.
    if (text.size() != 10 && text.size() != 20)
        return false;
    if (text[4] != '-' || text[7] != '-')
        return false;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 2000 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month))
        return false;
    if (text.size() == 10)
        return true;
    if (text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return false;
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

bool isSeatName(const std::string& seat)
{
    if (seat.empty() || seat.size() > 40 || !std::isalpha(static_cast<unsigned char>(seat[0])))
        return false;
    for (const char c : seat)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

std::optional<ContestSettings> readContestSettings(const std::string& folder)
{
    // By its UTF-8 path: a narrow path is the system code page's on Windows, and a folder named
    // in Chinese would hold no Contest.ini.
    std::ifstream file(store::filePath(folder + kContestFileName), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);

    // Written by an organiser's editor: LF or CR LF ends a line, blanks of every kind are
    // dropped, and a later key of the same name wins.
    std::map<std::string, std::string> keys;
    bool inContest = false;
    core::IniReader reader(text, {.blanks = " \t\n\v\f\r", .commentMarks = ";#"});
    while (const std::optional<core::IniLine> line = reader.next()) {
        switch (line->kind) {
        case core::IniLine::Kind::Blank:
        case core::IniLine::Kind::Comment:
            break;
        case core::IniLine::Kind::Section:
            inContest = line->text == "[Contest]";
            break;
        case core::IniLine::Kind::Entry:
            if (inContest)
                keys[std::string(line->name)] = line->value;
            break;
        case core::IniLine::Kind::Other:
            throw HallError(std::string(kContestFileName) + " 第 " + std::to_string(line->number) +
                            " 行不是 键=值: " + std::string(line->text));
        }
    }

    const auto required = [&](const char* key) {
        const auto found = keys.find(key);
        if (found == keys.end() || found->second.empty())
            refuse(key, "没有写 (在 [Contest] 一节中)");
        return found->second;
    };
    ContestSettings settings;
    settings.server = required("Server");
    checkConnectionString(settings.server);
    settings.seat = required("Seat");
    if (!isSeatName(settings.seat))
        refuse("Seat",
               "\"" + settings.seat + "\" 无效: 以字母开头, 只用字母, 数字和 _, 最多 40 个");
    const auto passwordFile = keys.find("PasswordFile");
    settings.passwordFile = passwordFile == keys.end() || passwordFile->second.empty()
                                ? "Contest.pgpass"
                                : passwordFile->second;
    // Beside Contest.ini unless it names a whole path (C:\... or \\server\... on Windows).
    if (!store::filePath(settings.passwordFile).is_absolute())
        settings.passwordFile = folder + settings.passwordFile;
    if (const auto since = keys.find("Since"); since != keys.end() && !since->second.empty()) {
        if (!isUtcTime(since->second))
            refuse("Since", "\"" + since->second + "\" " + kUtcTimeForm);
        settings.sinceUtc = since->second;
    }
    if (const auto only = keys.find("KeyboardOnly"); only != keys.end() && !only->second.empty()) {
        if (only->second == "1" || only->second == "yes" || only->second == "true")
            settings.keyboardOnly = true;
        else if (only->second == "0" || only->second == "no" || only->second == "false")
            settings.keyboardOnly = false;
        else
            refuse("KeyboardOnly",
                   "\"" + only->second + "\" 无效: 写 1 (拒收非键盘输入) 或 0 (计分并标记)");
    }
    return settings;
}

std::string contestFileText(const ContestSettings& settings)
{
    std::string text = "[Contest]\n";
    text += "Server=" + settings.server + "\n";
    text += "Seat=" + settings.seat + "\n";
    text += "PasswordFile=" + settings.passwordFile + "\n";
    if (!settings.sinceUtc.empty())
        text += "Since=" + settings.sinceUtc + "\n";
    if (!settings.keyboardOnly)
        text += "KeyboardOnly=0\n";
    return text;
}

} // namespace quarvel::hall
