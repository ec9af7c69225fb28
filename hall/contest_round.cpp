// The organiser's side of a round: each plan is checked before the server is touched, so that
// a slip is named in the organiser's words; the server's own checks hold whatever gets past.
#include "contest_round.h"

#include "bytea_text.h"
#include "contest_settings.h"
#include "hall_error.h"
#include "hall_rows.h"
#include "pg_connection.h"
#include "round_rows.h"

#include "core/ansi_text.h"
#include "core/round_progress_fields.h"
#include "core/sha256.h"
#include "core/test_length.h"
#include "core/text_file.h"
#include "core/typist_name.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string_view>

namespace quarvel::hall {

namespace {

/** How far in the past a start may lie: the organiser's typing, a clock a little off. */
constexpr std::int64_t kLatestPastStartMs = 60'000;

std::size_t charactersOf(const std::string& utf8)
{
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

/** Whether the roster's name can be a typist's name on every PC (code page 936, visible). */
bool isTypistName(const std::string& utf8)
{
    const core::AnsiString ansi = core::ansiFromUtf8(utf8);
    return core::nameShowsAsItself(ansi) && core::utf8FromAnsi(ansi) == utf8;
}

std::set<std::string> hallSeats(PgConnection& organiser)
{
    PgResult result = organiser.exec("SELECT seat FROM quarvel_hall.seats");
    std::set<std::string> seats;
    for (int r = 0; r < result.rows(); ++r)
        seats.insert(result.text(r, 0));
    return seats;
}

/** The hall's seat that is `seat` but for the case of its letters, if there is one. */
const std::string* seatOfOtherCase(const std::string& seat, const std::set<std::string>& seats)
{
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = lower(seat);
    for (const std::string& other : seats)
        if (lower(other) == wanted)
            return &other;
    return nullptr;
}

void checkRoster(const std::vector<RosterEntry>& roster, const std::set<std::string>& seats)
{
    std::set<std::string> seen;
    for (const RosterEntry& entry : roster) {
        const std::string seat = validUtf8(entry.seat, 80);
        if (!isSeatName(entry.seat))
            throw HallError("名单里的座位名 \"" + seat +
                            "\" 无效: 以字母开头, 只用字母, 数字和 _, 最多 40 个");
        if (!seen.insert(entry.seat).second)
            throw HallError("名单里座位 " + seat + " 出现了两次");
        if (!seats.count(entry.seat)) {
            // Seat names are logins, told apart by case: a01 is not A01, and is said so.
            if (const std::string* same = seatOfOtherCase(entry.seat, seats))
                throw HallError("名单里的座位 " + seat +
                                " 不是本比赛大厅的座位: 座位名区分大小写,"
                                " 大厅里有 " +
                                *same + ", 请在名单里写成 " + *same);
            throw HallError("名单里的座位 " + seat +
                            " 不是本比赛大厅的座位: 请先用 --hall-setup 加上它");
        }
        if (isBlank(entry.name))
            throw HallError("名单里座位 " + seat + " 没有姓名");
        if (!core::isValidUtf8(entry.name) || !isTypistName(entry.name))
            throw HallError("名单里座位 " + seat + " 的姓名 \"" + validUtf8(entry.name, 200) +
                            "\" 不能用: 最多 " + std::to_string(core::kLongestName) +
                            " 个字, 不能有看不见的字符");
        if (!core::isValidUtf8(entry.group) || charactersOf(entry.group) > 200)
            throw HallError("名单里座位 " + seat + " 的组别不能用: 最多 200 个字 (UTF-8)");
    }
}

void checkPlan(const RoundPlan& plan)
{
    if (isBlank(plan.title))
        throw HallError("比赛轮次的标题是空的");
    if (!core::isValidUtf8(plan.title))
        throw HallError("比赛轮次的标题不是 UTF-8 文字");
    if (charactersOf(plan.title) > kLongestRoundTitle)
        throw HallError("比赛轮次的标题太长: 最多 " + std::to_string(kLongestRoundTitle) + " 个字");
    if (!core::isValidUtf8(plan.sampleName) || charactersOf(plan.sampleName) > 1000)
        throw HallError("范文的文件名不能用: 最多 1000 个字 (UTF-8)");
    const std::string sample = validUtf8(plan.sampleName, 200);
    if (plan.sampleBytes.empty())
        throw HallError("范文 " + sample + " 是空的");
    if (plan.sampleBytes.size() > core::kLargestTextFile)
        throw HallError("范文 " + sample + " 太大: 样文框最多读 " +
                        std::to_string(core::kLargestTextFile >> 20) + " MB");
    if (isBlank(core::textFromFileBytes(plan.sampleBytes).text))
        throw HallError("范文 " + sample + " 里没有文字");
    if (plan.minutes < 1 || plan.minutes > core::kLongestTestMinutes)
        throw HallError("比赛轮次的分钟数 " + std::to_string(plan.minutes) + " 无效: 应在 1 到 " +
                        std::to_string(core::kLongestTestMinutes) + " 之间");
}

std::int64_t serverNowMs(PgConnection& connection)
{
    return integerOf(connection.exec("SELECT " + millisecondsOf("clock_timestamp()")).text(0, 0),
                     "服务器时间");
}

void rollBack(PgConnection& connection)
{
    libpq().PQclear(libpq().PQexec(connection.handle(), "ROLLBACK"));
}

void requireRoundId(const std::string& roundId)
{
    if (!isRoundId(roundId))
        throw HallError("比赛轮次编号 \"" + validUtf8(roundId, 80) +
                        "\" 无效: 应是 quarvel-board round list 列出的编号");
}

/** The round, locked until the transaction ends; throws HallError when it is not there. */
ContestRound lockedRound(PgConnection& organiser, const std::string& roundId)
{
    PgResult found = organiser.exec(std::string("SELECT ") + kRoundColumns +
                                        " FROM quarvel_hall.rounds r WHERE r.id = $1::uuid"
                                        " FOR UPDATE",
                                    PgParams{roundId});
    if (found.rows() == 0)
        throw HallError("比赛服务器上没有编号为 " + roundId + " 的比赛轮次");
    return roundAt(found, 0);
}

/** Throws HallError when the round is over: ended early, or its minutes run out. */
void requireNotOver(const ContestRound& round, std::int64_t nowMs)
{
    if (round.endedAtMs)
        throw HallError("比赛轮次 \"" + round.title + "\" 已经结束了");
    if (round.startsAtMs + std::int64_t{round.minutes} * 60'000 <= nowMs)
        throw HallError("比赛轮次 \"" + round.title + "\" 的时间已经到了");
}

/** A figure of a seat's report that the server adds, from the table that holds it. */
struct ServerFigure
{
    std::string_view column; ///< its field's, core/round_progress_fields.h
    std::string selected;
    const char* name; ///< as an error names it
};

const std::vector<ServerFigure>& serverFigures()
{
    static const std::vector<ServerFigure> figures = {
        {"seat", "coalesce(s.seat, p.seat)", "座位"},
        {"started_at_ms", millisecondsOf("s.started_at"), "开始时间"},
        {"lateness_ms", "s.lateness_ms", "迟到时间"},
        {"sent_at_ms", millisecondsOf("p.sent_at"), "进度时间"},
        {"name", "s.name", "姓名"},
    };
    return figures;
}

const ServerFigure* serverFigureOf(const core::RecordField<core::RoundProgress>& field)
{
    for (const ServerFigure& figure : serverFigures())
        if (figure.column == field.column)
            return &figure;
    return nullptr;
}

const char* progressFigureName(const core::RecordField<core::RoundProgress>& field)
{
    const ServerFigure* figure = serverFigureOf(field);
    return figure ? figure->name : "进度";
}

static_assert(std::none_of(core::kRoundProgressFields.begin(), core::kRoundProgressFields.end(),
                           [](const auto& field) { return field.type == core::FieldType::Real; }),
              "readProgress() reads whole numbers, bytes and texts");

/**
 * Every seat's latest report in round $1, a field a column in the order of its description,
 * then whether the bytes were left out: with $2 (the server's clock) they come only with a
 * report later than that.
 */
const std::string& progressSql()
{
    static const std::string sql = [] {
        const std::string logSent =
            "($2::bigint IS NULL OR " + millisecondsOf("p.sent_at") + " > $2::bigint)";
        std::string columns;
        for (const auto& field : core::kRoundProgressFields) {
            columns += columns.empty() ? "" : ", ";
            const ServerFigure* figure = serverFigureOf(field);
            if (!field.usedFor(core::kToHall) && !figure)
                throw std::logic_error(std::string("no server column for ") + field.column);
            const std::string selected =
                figure ? figure->selected : "p." + std::string(field.column);
            // In binary form for the logs' sake, which come in their bytes rather than in hex
            // (half as much every 2 s); the other columns as text, its own binary form.
            if (field.type == core::FieldType::Bytes)
                columns += "CASE WHEN " + logSent + " THEN " + selected + " END";
            else if (field.type == core::FieldType::Text)
                columns += selected;
            else
                columns += selected + "::text";
        }
        return "SELECT " + columns + ", (p.seat IS NOT NULL AND NOT " + logSent + ")::text" +
               " FROM (SELECT * FROM quarvel_hall.round_starts WHERE round_id = $1::uuid) s"
               " FULL JOIN (SELECT * FROM quarvel_hall.round_progress WHERE round_id = $1::uuid)"
               " p ON p.seat = s.seat ORDER BY 1";
    }();
    return sql;
}

} // namespace

std::string createRound(PgConnection& organiser, const RoundPlan& plan)
{
    checkPlan(plan);
    organiser.exec("BEGIN");
    try {
        if (plan.startsAtMs && *plan.startsAtMs < serverNowMs(organiser) - kLatestPastStartMs)
            throw HallError("比赛轮次的开始时间已经过去了 (按服务器的时钟): 请写一个将来的时间,"
                            " 或现在开始");
        if (!plan.roster.empty())
            checkRoster(plan.roster, hallSeats(organiser));
        const std::optional<std::string> start =
            plan.startsAtMs ? std::optional(std::to_string(*plan.startsAtMs)) : std::nullopt;
        PgResult made = organiser.exec(
            "INSERT INTO quarvel_hall.rounds (title, sample_name, sample_sha256, minutes,"
            " starts_at, has_roster) VALUES ($1, $2, $3, $4::integer, coalesce(" +
                timeOfParameter(5) + ", clock_timestamp()), $6::boolean) RETURNING id::text",
            PgParams{plan.title, plan.sampleName, core::sha256Hex(plan.sampleBytes),
                     std::to_string(plan.minutes), start,
                     std::string(plan.roster.empty() ? "false" : "true")});
        const std::string id = made.text(0, 0);
        organiser.exec("INSERT INTO quarvel_hall.round_samples (round_id, sample)"
                       " VALUES ($1::uuid, $2::bytea)",
                       PgParams{id, byteaHex(plan.sampleBytes)});
        for (const RosterEntry& entry : plan.roster)
            organiser.exec("INSERT INTO quarvel_hall.round_roster (round_id, seat, name,"
                           " group_name) VALUES ($1::uuid, $2, $3, $4)",
                           PgParams{id, entry.seat, entry.name, entry.group});
        organiser.exec("COMMIT");
        return id;
    } catch (...) {
        rollBack(organiser);
        throw;
    }
}

bool endRound(PgConnection& organiser, const std::string& roundId)
{
    requireRoundId(roundId);
    organiser.exec("BEGIN");
    try {
        const ContestRound round = lockedRound(organiser, roundId);
        const std::int64_t now = serverNowMs(organiser);
        requireNotOver(round, now);
        // One that has not begun ends before its start: it reads as cancelled wherever listed.
        organiser.exec("UPDATE quarvel_hall.rounds SET ended_at = clock_timestamp()"
                       " WHERE id = $1::uuid",
                       PgParams{roundId});
        organiser.exec("COMMIT");
        return round.startsAtMs <= now;
    } catch (...) {
        rollBack(organiser);
        throw;
    }
}

const char* roundStateName(const ContestRound& round, std::int64_t nowMs)
{
    if (round.endedAtMs && *round.endedAtMs <= round.startsAtMs)
        return "已取消";
    if (round.endedAtMs && *round.endedAtMs <= nowMs)
        return "提前结束";
    if (round.startsAtMs + std::int64_t{round.minutes} * 60'000 <= nowMs)
        return "已结束";
    if (round.startsAtMs <= nowMs)
        return "进行中";
    return "未开始";
}

void extendRound(PgConnection& organiser, const std::string& roundId, int extraMinutes)
{
    requireRoundId(roundId);
    if (extraMinutes < 1)
        throw HallError("要加的分钟数 " + std::to_string(extraMinutes) + " 无效: 至少 1 分钟");
    organiser.exec("BEGIN");
    try {
        const ContestRound round = lockedRound(organiser, roundId);
        requireNotOver(round, serverNowMs(organiser));
        if (extraMinutes > core::kLongestTestMinutes - round.minutes)
            throw HallError("比赛轮次 \"" + round.title + "\" 加上 " +
                            std::to_string(extraMinutes) + " 分钟就太长了: 最多 " +
                            std::to_string(core::kLongestTestMinutes) + " 分钟");
        organiser.exec("UPDATE quarvel_hall.rounds SET minutes = minutes + $2::integer"
                       " WHERE id = $1::uuid",
                       PgParams{roundId, std::to_string(extraMinutes)});
        organiser.exec("COMMIT");
    } catch (...) {
        rollBack(organiser);
        throw;
    }
}

std::vector<ContestRound> readRounds(PgConnection& organiser)
{
    PgResult result = organiser.exec(std::string("SELECT ") + kRoundColumns +
                                     " FROM quarvel_hall.rounds r"
                                     " ORDER BY r.starts_at DESC, r.created DESC");
    std::vector<ContestRound> rounds;
    for (int r = 0; r < result.rows(); ++r)
        rounds.push_back(roundAt(result, r));
    return rounds;
}

std::vector<RosterEntry> readRoster(PgConnection& organiser, const std::string& roundId)
{
    requireRoundId(roundId);
    PgResult result = organiser.exec("SELECT seat, name, group_name FROM quarvel_hall.round_roster"
                                     " WHERE round_id = $1::uuid ORDER BY seat",
                                     PgParams{roundId});
    std::vector<RosterEntry> roster;
    for (int r = 0; r < result.rows(); ++r)
        roster.push_back({validUtf8(result.text(r, 0), 40),
                          validUtf8(result.text(r, 1), 4 * core::kLongestName),
                          validUtf8(result.text(r, 2), 800)});
    return roster;
}

std::optional<std::string> readRoundSample(PgConnection& organiser, const std::string& roundId)
{
    requireRoundId(roundId);
    PgResult result =
        organiser.exec("SELECT sample FROM quarvel_hall.round_samples WHERE round_id = $1::uuid",
                       PgParams{roundId}, ResultForm::binary);
    if (result.rows() == 0)
        return std::nullopt;
    return result.text(0, 0);
}

std::vector<SeatProgress> readProgress(PgConnection& organiser, const std::string& roundId,
                                       std::optional<std::int64_t> logsAfterMs)
{
    requireRoundId(roundId);
    PgResult result = organiser.exec(
        progressSql(),
        PgParams{roundId, logsAfterMs ? std::optional(std::to_string(*logsAfterMs)) : std::nullopt},
        ResultForm::binary);
    std::vector<SeatProgress> progress;
    for (int r = 0; r < result.rows(); ++r) {
        SeatProgress seat;
        int column = 0;
        for (const auto& field : core::kRoundProgressFields) {
            if (field.type == core::FieldType::Text) // the seat's login, or its typist's name
                field.set(seat, result.isNull(r, column)
                                    ? std::string()
                                    : validUtf8(result.text(r, column),
                                                std::string_view(field.column) == "seat"
                                                    ? 40
                                                    : core::kLongestName * 4));
            else if (field.type == core::FieldType::Bytes)
                field.set(seat, result.text(r, column));
            else
                field.set(seat, result.isNull(r, column)
                                    ? std::int64_t{0}
                                    : integerOf(result.text(r, column), progressFigureName(field)));
            ++column;
        }
        seat.logLeftOut = result.text(r, column) == "true";
        progress.push_back(std::move(seat));
    }
    return progress;
}

} // namespace quarvel::hall
