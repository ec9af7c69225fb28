// Arbitrary fields of a row from a contest server: a row is refused with its reason, or it is
// one the board can show: valid UTF-8 of bounded length, minutes above zero, a speed and an
// accuracy within their ranges, no more curve points than the test's minutes hold, a digest of
// 64 lowercase hex digits or none, a keystroke log within its bound.
//
// The input is one field a line; a line "\N" is a NULL, as PostgreSQL's COPY writes it.
#include "core/ansi_text.h"
#include "core/keystroke_log.h"
#include "core/typist_name.h"
#include "hall/hall_rows.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::optional<std::string>> fieldsOf(std::string_view input)
{
    std::vector<std::optional<std::string>> fields;
    while (true) {
        const std::size_t end = input.find('\n');
        const std::string_view field = input.substr(0, end);
        if (field == "\\N")
            fields.emplace_back(std::nullopt);
        else
            fields.emplace_back(std::string(field));
        if (end == std::string_view::npos)
            return fields;
        input.remove_prefix(end + 1);
    }
}

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto fields = fieldsOf(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string why;
    const auto hall = quarvel::hall::hallRowOf(fields, why);
    if (!hall) {
        require(!why.empty());
        return 0;
    }
    const quarvel::core::ReportedTest& row = hall->row;
    for (const std::string* text :
         {&row.name, &row.id, &row.finishedUtc, &row.status, &row.source, &row.arrivedUtc})
        require(quarvel::core::isValidUtf8(*text));
    require(!row.name.empty() && row.name.size() <= quarvel::core::kLongestName * 4);
    require(!row.id.empty() && row.id.size() <= 36);
    require(row.source.starts_with("大厅 ") && row.source.size() > std::string("大厅 ").size());
    require(row.minutes > 0);
    require(row.speed && std::isfinite(*row.speed) && *row.speed >= 0);
    require(row.accuracy && *row.accuracy >= 0 && *row.accuracy <= 1);
    require(row.typedEvery10s.size() <= static_cast<std::size_t>(row.minutes) * 6 + 1);
    require(fields[5].has_value() || row.sampleDigit == -1);
    require(row.sampleSha256.empty() || row.sampleSha256.size() == 64);
    for (const char c : row.sampleSha256)
        require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    require(row.keystrokeLog.size() <= quarvel::core::kLongestKeystrokeLog);
    // The log is the hex text decoded: twice as many digits as bytes, none left over.
    require(row.keystrokeLog.size() * 2 == fields[16].value_or("").size());

    // The UTF-8 that validUtf8 makes is valid, fits its limit and keeps valid text whole.
    const std::string name = fields[2].value_or("");
    const std::string valid = quarvel::hall::validUtf8(name, 64);
    require(quarvel::core::isValidUtf8(valid) && valid.size() <= 64);
    if (quarvel::core::isValidUtf8(name) && name.size() <= 64)
        require(valid == name);
    return 0;
}
