// One query for a whole delivery: the rows' seats and ids go as two arrays, each report comes
// back as "ms:bytes" in the order the server heard them.
#include "live_records.h"

#include "pg_connection.h"

#include <charconv>
#include <cstddef>

namespace quarvel::hall {

namespace {

/** More reports than any test of a day could make: a row with more is left unread. */
constexpr std::size_t kMostReports = 100000;

/** An array's literal for the server: each element quoted, its quotes and backslashes escaped. */
std::string arrayLiteral(const std::vector<std::string>& items)
{
    std::string text = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "\"" : ",\"";
        for (const char c : items[i]) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + "}";
}

template <typename Number> bool parsed(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

/** "ms:bytes,ms:bytes...", or false when it is not that. */
bool parseReports(std::string_view text, std::vector<core::LiveReport>& reports)
{
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view one = text.substr(0, comma);
        const std::size_t colon = one.find(':');
        core::LiveReport report;
        if (colon == std::string_view::npos || !parsed(one.substr(0, colon), report.afterStartMs) ||
            !parsed(one.substr(colon + 1), report.typedBytes) || reports.size() >= kMostReports)
            return false;
        reports.push_back(report);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return true;
}

} // namespace

void readLiveRecords(PgConnection& connection, std::vector<HallRow>& rows,
                     const std::vector<std::string>& seats)
{
    if (rows.empty())
        return;
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const HallRow& row : rows)
        ids.push_back(row.row.id);
    PgResult result = connection.exec(
        "SELECT w.i, t.minutes,"
        " round(extract(epoch FROM r.arrived - t.started_at) * 1000)::bigint,"
        " coalesce((SELECT string_agg(round(extract(epoch FROM p.heard_at - t.started_at)"
        " * 1000)::bigint || ':' || p.typed_bytes, ',' ORDER BY p.heard_at)"
        " FROM quarvel_hall.live_progress p WHERE p.seat = t.seat AND p.test_id = t.test_id), '')"
        " FROM unnest($1::text[], $2::uuid[]) WITH ORDINALITY AS w(seat, id, i)"
        " JOIN quarvel_hall.live_tests t ON t.seat = w.seat AND t.test_id = w.id"
        " JOIN quarvel_hall.results r ON r.seat = w.seat AND r.id = w.id",
        PgParams{arrayLiteral(seats), arrayLiteral(ids)});
    for (int r = 0; r < result.rows(); ++r) {
        std::size_t index = 0;
        core::LiveRecord live;
        if (result.isNull(r, 0) || result.isNull(r, 1) || result.isNull(r, 2) ||
            !parsed(result.text(r, 0), index) || index < 1 || index > rows.size() ||
            !parsed(result.text(r, 1), live.minutes) ||
            !parsed(result.text(r, 2), live.arrivedAfterMs) ||
            !parseReports(result.text(r, 3), live.reports))
            continue;
        rows[index - 1].row.live = std::move(live);
    }
}

} // namespace quarvel::hall
