// A server is outside input: every field is checked, and a row that does not add up is noted
// rather than shown.
#include "hall_rows.h"

#include "bytea_text.h"
#include "contest_settings.h"
#include "round_rows.h"

#include "core/curve_text.h"
#include "core/key_figure_fields.h"
#include "core/keystroke_log.h"
#include "core/typist_name.h"
#include "core/utf8_character.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

namespace quarvel::hall {

namespace {

/** A column the board selects of a row: the name it is found by, and what is selected. */
struct HallColumn
{
    std::string_view name;
    std::string_view selected;
};

/** The columns in the order of a row's fields: the one list the SELECT and the reader share. */
constexpr HallColumn kColumns[] = {
    {"seat", "seat"},
    {"id", "id::text"},
    {"name", "name"},
    {"finished_utc",
     "to_char(finished_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"},
    {"minutes", "minutes"},
    {"sample_digit", "sample_digit"},
    {"score", "score"},
    {"correct_bytes", "correct_bytes"},
    {"wrong_bytes", "wrong_bytes"},
    {"speed", "speed"},
    {"accuracy", "accuracy"},
    {"status", "status"},
    {"arrived", "to_char(arrived AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')"},
    {"arrival", "arrival"},
    {"typed_every_10s", "typed_every_10s"},
    {"sample_sha256", "sample_sha256"},
    // In hex whatever the server's bytea_output: the form is the reader's, not the server's.
    {"keystroke_log", "encode(keystroke_log, 'hex')"},
    {"round_id", "round_id"},
    {"start_lateness_ms", "start_lateness_ms"},
};
constexpr std::size_t kHallRowFields = std::size(kColumns);

/** Where the column of this name stands in a row's fields. */
consteval std::size_t at(std::string_view name)
{
    for (std::size_t i = 0; i < kHallRowFields; ++i)
        if (kColumns[i].name == name)
            return i;
    throw "no such column"; // a name not in kColumns does not compile
}

constexpr std::size_t kSeat = at("seat");
constexpr std::size_t kId = at("id");
constexpr std::size_t kName = at("name");
constexpr std::size_t kFinished = at("finished_utc");
constexpr std::size_t kMinutes = at("minutes");
constexpr std::size_t kSampleDigit = at("sample_digit");
constexpr std::size_t kScore = at("score");
constexpr std::size_t kCorrect = at("correct_bytes");
constexpr std::size_t kWrong = at("wrong_bytes");
constexpr std::size_t kSpeed = at("speed");
constexpr std::size_t kAccuracy = at("accuracy");
constexpr std::size_t kStatus = at("status");
constexpr std::size_t kArrived = at("arrived");
constexpr std::size_t kArrival = at("arrival");
constexpr std::size_t kCurve = at("typed_every_10s");
constexpr std::size_t kSampleSha256 = at("sample_sha256");
constexpr std::size_t kKeystrokeLog = at("keystroke_log");
constexpr std::size_t kRoundId = at("round_id");
constexpr std::size_t kStartLateness = at("start_lateness_ms");

/** In UTF-8 bytes: the longest name the server takes, in characters of four bytes. */
constexpr std::size_t kNameLimit = core::kLongestName * 4;
constexpr std::size_t kCurveLimit = 100000; ///< ten-second points: far over any real test

template <typename Number> bool parsed(const std::optional<std::string>& field, Number& value)
{
    if (!field || field->empty())
        return false;
    const char* end = field->data() + field->size();
    const auto result = std::from_chars(field->data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

/** The length of the UTF-8 character at `at`, or 0 when the bytes there are none. */
std::size_t characterLength(const std::string& bytes, std::size_t at)
{
    return core::utf8CharacterAt(bytes, at).length;
}

/** Whether the text has the form of `pattern`, 'd' standing for any digit. */
bool hasForm(const std::string& text, const char* pattern)
{
    const std::string form = pattern;
    if (text.size() != form.size())
        return false;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != form[i])
            return false;
    return true;
}

/** A SHA-256 digest as the program writes it, 64 lowercase hex digits, or empty for none. */
bool isDigest(const std::string& text)
{
    const auto isLowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return text.empty() || (text.size() == 64 && std::all_of(text.begin(), text.end(), isLowerHex));
}

/**
 * The bytes of the hex text encode() gives, no more than kLongestKeystrokeLog of them; nullopt
 * for anything else: an odd length, a byte that is no lowercase digit, a log over the bound.
 */
std::optional<std::string> logOfHex(const std::string& hex)
{
    // The bound first: a log far over it is refused before a byte of it is decoded.
    if (hex.size() / 2 > core::kLongestKeystrokeLog)
        return std::nullopt;
    return bytesOfHex(hex, HexDigits::lowercase);
}

/**
 * The key figures read after the other fields, each a number within its bound or NULL for none;
 * false for one that is neither.
 */
bool readKeyFigures(const std::vector<std::optional<std::string>>& fields, core::KeyFigures& keys)
{
    for (std::size_t i = 0; i < core::kKeyFigureCount; ++i) {
        const std::size_t at = kHallRowFields + i;
        if (at >= fields.size() || !fields[at])
            continue;
        const core::KeyFigureColumn& figure = core::kKeyFigureColumns[i];
        double value = 0;
        if (figure.field.type == core::FieldType::Integer) {
            std::int64_t count = 0;
            if (!parsed(fields[at], count))
                return false;
            value = static_cast<double>(count);
            figure.field.set(keys, core::FieldValue{count});
        } else {
            if (!parsed(fields[at], value))
                return false;
            figure.field.set(keys, core::FieldValue{value});
        }
        if (!std::isfinite(value) || value < 0 || value > figure.highest)
            return false;
    }
    return true;
}

/** Far above any speed a typist reaches, far below what prints as a row of digits. */
constexpr double kFastestSpeed = 1e6;

} // namespace

std::string hallRowColumns()
{
    std::string columns;
    for (const HallColumn& column : kColumns)
        columns += (columns.empty() ? "" : ", ") + std::string(column.selected);
    for (const core::KeyFigureColumn& figure : core::kKeyFigureColumns)
        columns += ", " + std::string(figure.field.column);
    return columns;
}

std::string validUtf8(const std::string& bytes, std::size_t limit)
{
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = characterLength(bytes, at);
        const std::size_t added = length ? length : kReplacement.size();
        if (text.size() + added > limit)
            break;
        if (length)
            text.append(bytes, at, length);
        else
            text += kReplacement;
        at += length ? length : 1;
    }
    return text;
}

std::optional<HallRow> hallRowOf(const std::vector<std::optional<std::string>>& fields,
                                 std::string& why)
{
    // A row read without the key figures' columns has none of them.
    if (fields.size() != kHallRowFields &&
        fields.size() != kHallRowFields + core::kKeyFigureCount) {
        why = "列数不对";
        return std::nullopt;
    }
    const auto field = [&](std::size_t i) -> const std::optional<std::string>& {
        return fields[i];
    };
    HallRow hall;
    core::ReportedTest& row = hall.row;
    const std::string seat = field(kSeat).value_or("");
    if (!isSeatName(seat)) {
        why = "座位名无效";
        return std::nullopt;
    }
    row.id = validUtf8(field(kId).value_or(""), 36);
    row.name = validUtf8(field(kName).value_or(""), kNameLimit);
    row.finishedUtc = validUtf8(field(kFinished).value_or(""), 30);
    if (row.id.empty() || row.name.empty() || row.finishedUtc.empty()) {
        why = "缺少编号, 姓名或完成时间";
        return std::nullopt;
    }
    double speed = 0;
    double accuracy = 0;
    if (!parsed(field(kMinutes), row.minutes) || !parsed(field(kScore), row.score) ||
        !parsed(field(kCorrect), row.correct) || !parsed(field(kWrong), row.wrong) ||
        !parsed(field(kSpeed), speed) || !parsed(field(kAccuracy), accuracy) ||
        !parsed(field(kArrival), hall.arrival) || !std::isfinite(speed) ||
        !std::isfinite(accuracy)) {
        why = "数字无效";
        return std::nullopt;
    }
    // A year past 9999 or before 1000 has no place in the board's columns, nor has a speed no
    // typist reaches or an accuracy outside 0 to 100 %.
    if (!hasForm(row.finishedUtc, "dddd-dd-ddTdd:dd:dd.dddZ") ||
        !hasForm(field(kArrived).value_or(""), "dddd-dd-dd dd:dd:dd")) {
        why = "时间无效";
        return std::nullopt;
    }
    if (speed < 0 || speed > kFastestSpeed || accuracy < 0 || accuracy > 1 || row.minutes <= 0) {
        why = "速度, 正确率或时长不合常理";
        return std::nullopt;
    }
    row.speed = speed;
    row.accuracy = accuracy;
    if (field(kSampleDigit) && !parsed(field(kSampleDigit), row.sampleDigit)) {
        why = "范文编号无效";
        return std::nullopt;
    }
    if (!field(kSampleDigit))
        row.sampleDigit = -1;
    row.status = validUtf8(field(kStatus).value_or("finished"), 20);
    // One source per seat, so that a name is flagged only when it comes from several.
    row.source = "大厅 " + seat;
    row.arrivedUtc = validUtf8(field(kArrived).value_or(""), 30);
    // The curve is only for a chart: a point that is no number ends it.
    const std::string curve = field(kCurve).value_or("");
    // No more points than the test's minutes hold: a row from before the server bounded its
    // curve costs the board no more than one that came after.
    const std::size_t points = std::min(kCurveLimit, static_cast<std::size_t>(row.minutes) * 6 + 1);
    row.typedEvery10s = core::splitCurve(curve, core::PointNoNumber::EndsCurve, points);
    // What a board checks the test by: a digest or a log not of the program's form is no
    // evidence of anything, and the row is noted rather than shown with it.
    row.sampleSha256 = field(kSampleSha256).value_or("");
    if (!isDigest(row.sampleSha256)) {
        why = "范文摘要无效";
        return std::nullopt;
    }
    std::optional<std::string> log = logOfHex(field(kKeystrokeLog).value_or(""));
    if (!log) {
        why = "按键记录无效或过长";
        return std::nullopt;
    }
    row.keystrokeLog = std::move(*log);
    // A round's ranking takes only the rows of its id; one of no id's form belongs to none.
    row.roundId = field(kRoundId).value_or("");
    if (!row.roundId.empty() && !isRoundId(row.roundId)) {
        why = "比赛轮次编号无效";
        return std::nullopt;
    }
    if (!parsed(field(kStartLateness), row.startLatenessMs) || row.startLatenessMs < 0)
        row.startLatenessMs = 0;
    if (!readKeyFigures(fields, row.keys)) {
        why = "按键数字无效";
        return std::nullopt;
    }
    return hall;
}

} // namespace quarvel::hall
