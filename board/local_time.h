// The board's times as an organiser reads them: in the PC's own time zone, which is named.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace quarvel::board {

/** A stored UTC time ("2026-12-16T23:30:00.000Z") in seconds since 1970; none for no such text. */
std::optional<std::time_t> secondsOfIsoUtc(const std::string& iso);

/** The local zone as a column title names it: "UTC+08:00", or "UTC". */
std::string localZoneName();

/**
 * A stored UTC time ("2026-12-16T23:30:00.000Z") in local time, "2026-12-17 07:30:00"; with its
 * own offset after it where that is not localZoneName()'s (the other side of a summer-time
 * change). A text that is no such time is given back as it is.
 */
std::string localTimeText(const std::string& isoUtc);

/**
 * The UTC time, in the stored form, at which the local day `date` ("YYYY-MM-DD") begins, or
 * the day `daysLater` after it: local days as ranges of stored times, so that a date filter
 * compares the stored texts without converting each line. None for a text that is no date.
 */
std::optional<std::string> utcStartOfLocalDay(const std::string& date, int daysLater = 0);

} // namespace quarvel::board
