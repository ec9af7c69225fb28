// The clock text: the time of day in the locale's long time format, which draws a random sample.
#pragma once

#include "ansi_text.h"

#include <string_view>

namespace quarvel::core {

/** The locale's settings that the long time format is built from. */
struct TimeFormat
{
    bool twelveHour = false;
    bool leadingZero = true;
    bool markerFirst = false; ///< the AM/PM marker stands before the time
    AnsiString separator = ":";
    AnsiString amMarker = "AM";
    AnsiString pmMarker = "PM";
};

/**
 * Builds the format from a strftime time format (the locale's T_FMT) and its AM/PM strings, all in
 * code page 936: the hour directive gives the clock and the leading zero, the text between the hour
 * and the minutes the separator, and the place of %p the marker's.
 */
TimeFormat timeFormatFromStrftime(std::string_view tFmt, const AnsiString& am,
                                  const AnsiString& pm);

/** The time format of the environment's LC_TIME locale. */
TimeFormat timeFormatFromLocale();

/** The time of day written in the format, e.g. "13:45:27" or "1:45:27 PM". */
AnsiString clockText(const TimeFormat& format, int hour, int minute, int second);

/** The clock text at one moment, with the seconds it shows. */
struct ClockReading
{
    AnsiString text;
    int seconds = 0;
};

/** Where the typing test reads the time of day. */
class Clock
{
public:
    virtual ~Clock() = default;
    virtual ClockReading now() const = 0;
};

/** The local time of day, in the locale's format read when the clock is made. */
class SystemClock : public Clock
{
public:
    SystemClock();
    ClockReading now() const override;

private:
    TimeFormat m_format;
};

} // namespace quarvel::core
