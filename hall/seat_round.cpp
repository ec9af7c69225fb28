// A seat's side of a round, on its own login: what the server lets it see, on the server's
// clock, and its own start and progress.
#include "contest_round.h"

#include "field_parameter.h"
#include "hall_error.h"
#include "hall_rows.h"
#include "pg_connection.h"
#include "round_rows.h"

#include "core/round_progress_fields.h"

#include <chrono>
#include <cstdint>

namespace quarvel::hall {

namespace {

/** How long after its end a round is still given, so that a PC running it learns of its end. */
constexpr const char* kEndedRoundKept = "interval '1 minute'";

/** A seat's report: each field of its progress that it sends, replacing the one before. */
const std::string& progressReportSql()
{
    static const std::string sql = [] {
        std::string columns = "round_id";
        std::string values = "$1::uuid";
        std::string updates;
        int parameter = 1;
        for (const auto& field : core::kRoundProgressFields) {
            if (!field.usedFor(core::kToHall))
                continue;
            const std::string column = field.column;
            columns += ", " + column;
            values += ", $" + std::to_string(++parameter) + "::" + serverTypeOf(field.type);
            updates += (updates.empty() ? "" : ", ") + column + " = excluded." + column;
        }
        return "INSERT INTO quarvel_hall.round_progress (" + columns + ") VALUES (" + values +
               ") ON CONFLICT (round_id, seat) DO UPDATE SET " + updates;
    }();
    return sql;
}

std::int64_t systemMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/** The answer's row in binary form: a boolean's one byte, the text's bytes, a bigint's eight. */
SampleAnswer sampleAnswerOf(const PgResult& result)
{
    const std::string hasText = result.text(0, 0);
    const std::string now = result.text(0, 2);
    if (result.rows() != 1 || hasText.size() != 1 || now.size() != 8)
        throw HallError("比赛服务器发来的范文无法读取");
    SampleAnswer answer;
    std::uint64_t ms = 0;
    for (const char byte : now)
        ms = ms << 8 | static_cast<unsigned char>(byte);
    answer.serverNowMs = static_cast<std::int64_t>(ms);
    if (hasText[0] != 0)
        answer.sampleBytes = result.text(0, 1);
    return answer;
}

void checkRoundId(const std::string& roundId)
{
    if (!isRoundId(roundId))
        throw HallError("比赛轮次编号无效: " + validUtf8(roundId, 80));
}

} // namespace

ClockOffset measureClockOffset(PgConnection& seat)
{
    const std::int64_t sent = systemMicroseconds();
    PgResult result = seat.exec("SELECT (extract(epoch FROM clock_timestamp()) * 1000000)::bigint");
    const std::int64_t answered = systemMicroseconds();
    const std::int64_t server = integerOf(result.text(0, 0), "服务器时间");
    // The server read its clock somewhere in the round trip: halfway is the best guess.
    ClockOffset clock;
    clock.offsetMs = (server - (sent + answered) / 2) / 1000;
    clock.roundTripMs = (answered - sent) / 1000;
    return clock;
}

std::optional<SeatRound> currentRound(PgConnection& seat)
{
    // The running round first, then the next to start, then one just ended; the server's rows
    // show a seat only the rounds it takes part in.
    PgResult result = seat.exec(
        std::string("SELECT ") + kSeatRoundColumns +
        ", l.seat, l.name, l.group_name FROM quarvel_hall.rounds r"
        " LEFT JOIN quarvel_hall.round_roster l ON l.round_id = r.id AND l.seat = current_user"
        " CROSS JOIN LATERAL (SELECT least(r.ended_at, r.starts_at + r.minutes * interval"
        " '1 minute') AS ends) e"
        " WHERE e.ends > clock_timestamp() - " +
        kEndedRoundKept +
        " ORDER BY CASE WHEN e.ends <= clock_timestamp() THEN 2"
        " WHEN r.starts_at <= clock_timestamp() THEN 0 ELSE 1 END,"
        " CASE WHEN e.ends <= clock_timestamp() THEN -extract(epoch FROM e.ends)"
        " ELSE extract(epoch FROM r.starts_at) END, r.created DESC LIMIT 1");
    if (result.rows() == 0)
        return std::nullopt;
    SeatRound round{roundAt(result, 0), std::nullopt};
    if (!result.isNull(0, kRoundColumnCount))
        round.mine = RosterEntry{validUtf8(result.text(0, kRoundColumnCount), 40),
                                 validUtf8(result.text(0, kRoundColumnCount + 1), 4000),
                                 validUtf8(result.text(0, kRoundColumnCount + 2), 800)};
    return round;
}

SampleAnswer askRoundSampleAtStart(PgConnection& seat, const std::string& roundId, bool hold)
{
    checkRoundId(roundId);
    // One row whatever the seat may see: the text, or none, beside the server's clock.
    // The text comes in its bytes, not in hex: half as much for every PC at the same moment.
    return sampleAnswerOf(seat.exec("SELECT has_text, decode(sample_hex, 'hex'), server_now_ms"
                                    " FROM quarvel_hall.round_sample_at_start($1::uuid, $2)",
                                    PgParams{roundId, std::string(hold ? "true" : "false")},
                                    ResultForm::binary));
}

SampleAnswer askRoundSample(PgConnection& seat, const std::string& roundId)
{
    return askRoundSampleAtStart(seat, roundId, false);
}

std::optional<std::string> roundSample(PgConnection& seat, const std::string& roundId)
{
    return askRoundSample(seat, roundId).sampleBytes;
}

void recordRoundStart(PgConnection& seat, const std::string& roundId, std::int64_t startedAtMs,
                      const std::string& name)
{
    seat.exec("INSERT INTO quarvel_hall.round_starts (round_id, started_at, name) VALUES"
              " ($1::uuid, " +
                  timeOfParameter(2) + ", $3::text) ON CONFLICT DO NOTHING",
              PgParams{roundId, std::to_string(startedAtMs), name});
}

void reportProgress(PgConnection& seat, const std::string& roundId, const SeatProgress& progress)
{
    PgParams params{roundId};
    for (const auto& field : core::kRoundProgressFields)
        if (field.usedFor(core::kToHall))
            params.push_back(parameterOf(field.get(progress), field.type));
    seat.exec(progressReportSql(), params);
}

} // namespace quarvel::hall
