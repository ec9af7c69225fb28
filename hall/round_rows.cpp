// Times cross the wire as whole milliseconds since 1970, never as text in a time zone.
#include "round_rows.h"

#include "hall_error.h"
#include "hall_rows.h"

#include <charconv>
#include <limits>

namespace quarvel::hall {

const char* const kRoundColumns = "r.id::text, r.title, r.sample_name, r.sample_sha256, r.minutes,"
                                  " (extract(epoch FROM r.starts_at) * 1000)::bigint,"
                                  " (extract(epoch FROM r.ended_at) * 1000)::bigint, r.has_roster";

const char* const kSeatRoundColumns = "r.id::text, r.title, '', '', r.minutes,"
                                      " (extract(epoch FROM r.starts_at) * 1000)::bigint,"
                                      " (extract(epoch FROM r.ended_at) * 1000)::bigint,"
                                      " r.has_roster";

std::int64_t integerOf(const std::string& text, const char* what)
{
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw HallError(std::string("比赛服务器发来的") + what +
                        "无法读取: " + validUtf8(text, 40));
    return number;
}

ContestRound roundAt(const PgResult& result, int row, int column)
{
    ContestRound round;
    round.id = result.text(row, column);
    round.title = validUtf8(result.text(row, column + 1), 4 * kLongestRoundTitle);
    round.sampleName = validUtf8(result.text(row, column + 2), 4000);
    round.sampleSha256 = result.text(row, column + 3);
    const std::int64_t minutes = integerOf(result.text(row, column + 4), "轮次分钟数");
    if (minutes < 1 || minutes > std::numeric_limits<int>::max())
        throw HallError("比赛服务器发来的轮次分钟数无法读取: " + std::to_string(minutes));
    round.minutes = static_cast<int>(minutes);
    round.startsAtMs = integerOf(result.text(row, column + 5), "轮次开始时间");
    if (!result.isNull(row, column + 6))
        round.endedAtMs = integerOf(result.text(row, column + 6), "轮次结束时间");
    round.hasRoster = result.text(row, column + 7) == "t";
    if (!isRoundId(round.id))
        throw HallError("比赛服务器发来的轮次编号无法读取: " + validUtf8(round.id, 40));
    return round;
}

bool isRoundId(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string timeOfParameter(int n)
{
    return "('epoch'::timestamptz + $" + std::to_string(n) + "::bigint * interval '1 millisecond')";
}

std::string millisecondsOf(const std::string& column)
{
    return "(extract(epoch FROM " + column + ") * 1000)::bigint";
}

} // namespace quarvel::hall
