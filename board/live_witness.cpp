// The log's text length at each moment of its test, against the lengths the server heard.
#include "live_witness.h"

#include "core/keystroke_log_reader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quarvel::board {

namespace {

/** The text's length after each change of the log, with the change's moment; none: unreadable. */
bool lengthsOf(std::string_view log, std::vector<std::pair<std::int64_t, std::int64_t>>& lengths)
{
    if (log.empty())
        return true;
    try {
        core::KeystrokeLogReader reader(log);
        core::KeystrokeEdit edit;
        while (reader.next(edit))
            lengths.emplace_back(edit.atMs, static_cast<std::int64_t>(reader.textSize()));
    } catch (const core::KeystrokeLogError&) {
        return false;
    }
    return true;
}

/** Whether the text had `typed` bytes at some moment from `from` to `to` of the log. */
bool hadLength(const std::vector<std::pair<std::int64_t, std::int64_t>>& lengths, std::int64_t from,
               std::int64_t to, std::int64_t typed)
{
    // The length at `from`: after the last change at or before it.
    const auto first =
        std::upper_bound(lengths.begin(), lengths.end(), from,
                         [](std::int64_t at, const std::pair<std::int64_t, std::int64_t>& l) {
                             return at < l.first;
                         });
    std::int64_t length = first == lengths.begin() ? 0 : std::prev(first)->second;
    if (length == typed)
        return true;
    for (auto it = first; it != lengths.end() && it->first <= to; ++it)
        if (it->second == typed)
            return true;
    return false;
}

} // namespace

bool witnessedLive(const core::LiveRecord& live, std::string_view log, std::int32_t minutes,
                   bool mayEndEarly)
{
    if (live.minutes != minutes || minutes <= 0 || live.reports.empty())
        return false;
    const std::int64_t length = std::int64_t{minutes} * 60'000;
    const std::int64_t end = std::min(length, live.arrivedAfterMs);
    // A test outside a round runs its minutes out: a result before then was not typed watched.
    if (!mayEndEarly && end < length - kReportEarlyMs)
        return false;
    std::vector<std::pair<std::int64_t, std::int64_t>> lengths;
    if (end <= 0 || !lengthsOf(log, lengths))
        return false;
    // Nothing typed after the moment the result arrived: it was not typed while watched.
    if (!lengths.empty() && lengths.back().first > live.arrivedAfterMs + kReportEarlyMs)
        return false;
    std::int64_t heard = 0;
    for (const core::LiveReport& report : live.reports) {
        if (report.afterStartMs - heard > kLongestUnheardMs)
            return false;
        heard = std::max(heard, report.afterStartMs);
        if (!hadLength(lengths, report.afterStartMs - kReportLateMs,
                       report.afterStartMs + kReportEarlyMs, report.typedBytes))
            return false;
    }
    return end - heard <= kLongestUnheardMs;
}

LiveWitness liveWitnessOf(const core::ReportedTest& test)
{
    if (test.arrivedUtc.empty())
        return LiveWitness::NoHall;
    return test.live &&
                   witnessedLive(*test.live, test.keystrokeLog, test.minutes, !test.roundId.empty())
               ? LiveWitness::Witnessed
               : LiveWitness::ResultOnly;
}

} // namespace quarvel::board
