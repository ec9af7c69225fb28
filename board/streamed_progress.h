// The latest progress each seat streamed in each round, kept for the check of its final result.
#pragma once

#include "seat_report.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quarvel::board {

/**
 * Written by the thread that reads the rounds' progress, read by the thread that checks the
 * hall's results as they come: both through a lock. One report a seat and round, the latest.
 */
class StreamedProgress
{
public:
    /** Keeps the report unless a later one of the seat is kept already. */
    void keep(const std::string& roundId, const SeatReport& report)
    {
        const std::lock_guard lock(m_mutex);
        SeatReport& kept = m_reports[{roundId, report.seat}];
        if (kept.seat.empty() || report.sentAtMs >= kept.sentAtMs)
            kept = report;
    }

    std::optional<SeatReport> latest(const std::string& roundId, const std::string& seat) const
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_reports.find({roundId, seat});
        return it == m_reports.end() ? std::nullopt : std::optional(it->second);
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, SeatReport> m_reports;
};

} // namespace quarvel::board
