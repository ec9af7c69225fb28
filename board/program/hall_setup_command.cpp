// The set-up reads the seat list, checks what it is given before it connects, and tells the
// organiser seat by seat what became of each password.
#include "hall_setup_command.h"

#include "core/utc_time.h"
#include "hall/contest_settings.h"
#include "hall/hall_error.h"
#include "hall/hall_setup.h"
#include "hall/libpq.h"
#include "hall/pg_connection.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarvel::board {

namespace {

/** The PCs' connection string: the organiser's without its login. */
std::string withoutLogin(const std::string& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = hall::libpq().PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string why = error ? error : "";
        hall::libpq().PQfreemem(error);
        throw hall::HallError("连接串无效: " + why);
    }
    std::string result;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        const std::string keyword = o->keyword;
        if (!o->val || keyword == "user" || keyword == "password" || keyword == "passfile")
            continue;
        std::string value;
        for (const char* c = o->val; *c; ++c) {
            if (*c == '\\' || *c == '\'')
                value += '\\';
            value += *c;
        }
        result += (result.empty() ? "" : " ") + keyword + "='" + value + "'";
    }
    hall::libpq().PQconninfoFree(options);
    return result;
}

} // namespace

int runHallSetup(const HallSetupOptions& options)
{
    try {
        // What can be checked here is checked before the server is touched.
        if (!options.since.empty() && !hall::isUtcTime(options.since))
            throw hall::HallError("--since \"" + options.since + "\" " + hall::kUtcTimeForm);
        std::ifstream list(options.seats, std::ios::binary);
        if (!list)
            throw hall::HallError("不能读取座位表 " + options.seats);
        const std::string text((std::istreambuf_iterator<char>(list)),
                               std::istreambuf_iterator<char>());
        hall::HallPlan plan;
        plan.seats = hall::seatsOfList(text);
        plan.server = options.pcServer.empty() ? withoutLogin(options.conninfo) : options.pcServer;
        plan.sinceUtc = options.since;
        plan.folder = options.out;
        plan.newPasswords = options.newPasswords;

        hall::PgConnection admin(options.conninfo, {}, {}, "组织者");
        const auto outcomes = hall::setUpHall(admin, plan);
        int kept = 0;
        for (const hall::SeatOutcome& outcome : outcomes) {
            if (outcome.password == hall::SeatOutcome::Password::Made)
                continue;
            ++kept;
            const auto pgpass =
                std::filesystem::path(options.out) / outcome.seat / "Contest.pgpass";
            if (!std::filesystem::exists(pgpass))
                std::printf("座位 %s 已有密码, 没有改动; %s 里没有它的 Contest.pgpass: "
                            "用该座位电脑上原来的,"
                            " 或用 --new-password %s 换一个新密码\n",
                            outcome.seat.c_str(), options.out.c_str(), outcome.seat.c_str());
        }
        std::printf("比赛大厅已建立: %zu 个座位 (%zu 个新密码, %d 个沿用原密码); 每个座位的文件在 "
                    "%s/<座位>/,"
                    " 请复制到该座位电脑的程序文件夹\n",
                    outcomes.size(), outcomes.size() - static_cast<std::size_t>(kept), kept,
                    options.out.c_str());
        // A start in the future keeps every test until then at home: said, in case it is a slip.
        if (!options.since.empty() &&
            options.since > core::isoUtc(core::SystemUtcClock().unixMilliseconds()))
            std::printf("注意: 比赛开始时间 %s (UTC) 还没到, 在那之前完成的测试留在本机, 不上传\n",
                        options.since.c_str());
        return 0;
    } catch (const hall::HallError& error) {
        std::fprintf(stderr, "quarvel-board: %s\n", error.what());
        return 1;
    }
}

} // namespace quarvel::board
