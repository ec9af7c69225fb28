// The round commands on the organiser's login: each says on stdout what it did, the new round's
// id first on a line of its own so that a script can take it.
#include "round_command.h"

#include "core/text_file.h"
#include "core/utc_time.h"
#include "hall/contest_round.h"
#include "hall/hall_error.h"
#include "hall/hall_schema.h"
#include "hall/pg_connection.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarvel::board {

namespace {

/** The file's bytes, at most `limit` and one more, so that a larger file is told as such. */
std::string fileBytes(const std::string& path, std::size_t limit)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw hall::HallError("不能读取 " + path);
    std::string bytes(limit + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

/** The round's state now, as the list says it. */
std::string stateOf(const hall::ContestRound& round, std::int64_t nowMs)
{
    return hall::roundStateName(round, nowMs);
}

void create(hall::PgConnection& organiser, const RoundOptions& options)
{
    hall::RoundPlan plan;
    plan.title = options.title;
    plan.sampleName = std::filesystem::path(options.sample).filename().string();
    plan.sampleBytes = fileBytes(options.sample, core::kLargestTextFile);
    plan.minutes = options.minutes;
    plan.startsAtMs = options.startsAtMs;
    if (!options.roster.empty()) {
        constexpr std::size_t kLargestRoster = 16 << 20;
        const std::string roster = fileBytes(options.roster, kLargestRoster);
        if (roster.size() > kLargestRoster)
            throw hall::HallError("名单 " + options.roster + " 太大: 最多 16 MB");
        plan.roster = hall::rosterOfGivenFile(roster);
    }
    const std::string id = hall::createRound(organiser, plan);
    const auto rounds = hall::readRounds(organiser);
    std::int64_t startsAt = 0;
    for (const hall::ContestRound& round : rounds)
        if (round.id == id)
            startsAt = round.startsAtMs;
    std::printf("%s\n比赛轮次已建立: %s, %d 分钟, 开始于 %s (UTC)%s\n", id.c_str(),
                options.title.c_str(), options.minutes, core::isoUtc(startsAt).c_str(),
                plan.roster.empty()
                    ? ", 所有座位参加"
                    : (", 名单上 " + std::to_string(plan.roster.size()) + " 个座位参加").c_str());
}

void list(hall::PgConnection& organiser)
{
    const std::int64_t now = core::SystemUtcClock().unixMilliseconds();
    std::printf("编号\t开始 (UTC)\t分钟\t状态\t名单\t标题\n");
    for (const hall::ContestRound& round : hall::readRounds(organiser))
        std::printf("%s\t%s\t%d\t%s\t%s\t%s\n", round.id.c_str(),
                    core::isoUtc(round.startsAtMs).c_str(), round.minutes,
                    stateOf(round, now).c_str(), round.hasRoster ? "有" : "无",
                    round.title.c_str());
}

} // namespace

int runRound(const RoundOptions& options)
{
    try {
        hall::PgConnection organiser(options.conninfo, {{"application_name", "quarvel-board"}},
                                     {{"connect_timeout", "20"}}, "组织者");
        hall::requireHallSchema(organiser);
        switch (options.action) {
        case RoundAction::Create:
            create(organiser, options);
            break;
        case RoundAction::End:
            if (hall::endRound(organiser, options.roundId))
                std::printf("比赛轮次 %s 已结束, 各座位的测试随之停止\n", options.roundId.c_str());
            else
                std::printf("比赛轮次 %s 还没有开始, 已取消: 各座位不会开始这一轮的测试\n",
                            options.roundId.c_str());
            break;
        case RoundAction::Extend:
            hall::extendRound(organiser, options.roundId, options.minutes);
            std::printf("比赛轮次 %s 加了 %d 分钟\n", options.roundId.c_str(), options.minutes);
            break;
        case RoundAction::List:
            list(organiser);
            break;
        }
        return 0;
    } catch (const hall::HallError& error) {
        std::fprintf(stderr, "quarvel-board: %s\n", error.what());
        return 1;
    }
}

} // namespace quarvel::board
