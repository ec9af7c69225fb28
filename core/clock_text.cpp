// The long time format is rebuilt from the locale, as the original read it from its settings.
#include "clock_text.h"

#include <ctime>
#include <string>

namespace quarvel::core {
namespace {

/** Expands the composite directives so that only %H %k %I %l %M %S %p and literals remain. */
std::string expanded(std::string_view fmt)
{
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
            continue;
        }
        char d = fmt[++i];
        while ((d == 'E' || d == 'O' || d == '-' || d == '_' || d == '0') && i + 1 < fmt.size())
            d = fmt[++i];
        switch (d) {
        case 'T':
            out += "%H:%M:%S";
            break;
        case 'r':
            out += "%I:%M:%S %p";
            break;
        case 'R':
            out += "%H:%M";
            break;
        case 'P':
            out += "%p";
            break;
        default:
            out += '%';
            out += d;
        }
    }
    return out;
}

std::string twoDigits(int n)
{
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

} // namespace

TimeFormat timeFormatFromStrftime(std::string_view tFmt, const AnsiString& am, const AnsiString& pm)
{
    TimeFormat format;
    format.amMarker = am;
    format.pmMarker = pm;
    const std::string fmt = expanded(tFmt);

    std::size_t hourAt = std::string::npos;
    for (std::size_t i = 0; i + 1 < fmt.size(); ++i) {
        if (fmt[i] != '%')
            continue;
        const char d = fmt[i + 1];
        if (d == 'H' || d == 'k' || d == 'I' || d == 'l') {
            format.twelveHour = d == 'I' || d == 'l';
            format.leadingZero = d == 'H' || d == 'I';
            hourAt = i;
            break;
        }
        ++i;
    }
    const std::size_t minuteAt = fmt.find("%M");
    if (hourAt != std::string::npos && minuteAt != std::string::npos && minuteAt > hourAt + 2)
        format.separator = fmt.substr(hourAt + 2, minuteAt - hourAt - 2);
    const std::size_t markerAt = fmt.find("%p");
    format.markerFirst =
        markerAt != std::string::npos && hourAt != std::string::npos && markerAt < hourAt;
    if (!format.twelveHour)
        format.markerFirst = false;
    return format;
}

AnsiString clockText(const TimeFormat& format, int hour, int minute, int second)
{
    const AnsiString& marker = hour < 12 ? format.amMarker : format.pmMarker;
    int shownHour = hour;
    if (format.twelveHour) {
        shownHour = hour % 12;
        if (shownHour == 0)
            shownHour = 12;
    }
    AnsiString text;
    if (format.twelveHour && format.markerFirst && !marker.empty())
        text += marker + " ";
    text += format.leadingZero ? twoDigits(shownHour) : std::to_string(shownHour);
    text += format.separator + twoDigits(minute) + format.separator + twoDigits(second);
    if (format.twelveHour && !format.markerFirst && !marker.empty())
        text += " " + marker;
    return text;
}

SystemClock::SystemClock() : m_format(timeFormatFromLocale()) {}

ClockReading SystemClock::now() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return ClockReading{clockText(m_format, local.tm_hour, local.tm_min, local.tm_sec),
                        local.tm_sec};
}

} // namespace quarvel::core
