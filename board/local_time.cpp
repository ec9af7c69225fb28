// The C library's zone (TZ, /etc/localtime): the same zone the desktop shows its clock in.
#include "local_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace quarvel::board {
namespace {

std::string offsetName(long seconds)
{
    if (seconds == 0)
        return "UTC";
    const long minutes = (seconds < 0 ? -seconds : seconds) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", seconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

} // namespace

std::optional<std::time_t> secondsOfIsoUtc(const std::string& iso)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char t = 0;
    if (iso.size() < 19 ||
        std::sscanf(iso.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &t, &hour,
                    &minute, &second) != 7 ||
        (t != 'T' && t != ' '))
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return ::timegm(&fields);
}

std::string localZoneName()
{
    // The zone of today: the one the organiser's clock shows. Worked out again only when TZ
    // changes (a test's zone), not for every cell; the window's thread, the reader and the
    // exports ask at once, so the last answer is kept under a lock and handed out as a copy.
    static std::mutex guard;
    static std::string tzSeen;
    static std::string zone;
    const char* tz = std::getenv("TZ");
    const std::string tzNow = tz ? std::string("=") + tz : std::string();
    const std::lock_guard<std::mutex> lock(guard);
    if (zone.empty() || tzNow != tzSeen) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        zone = offsetName(local.tm_gmtoff);
        tzSeen = tzNow;
    }
    return zone;
}

std::string localTimeText(const std::string& isoUtc)
{
    const std::optional<std::time_t> at = secondsOfIsoUtc(isoUtc);
    std::tm local{};
    if (!at || !::localtime_r(&*at, &local))
        return isoUtc;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    const std::string own = offsetName(local.tm_gmtoff);
    return own == localZoneName() ? std::string(text) : std::string(text) + " (" + own + ")";
}

std::optional<std::string> utcStartOfLocalDay(const std::string& date, int daysLater)
{
    int year = 0, month = 0, day = 0;
    char end = 0;
    if (date.size() != 10 ||
        std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3)
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day + daysLater;
    fields.tm_isdst = -1; // whichever the zone has that day
    const std::time_t start = std::mktime(&fields);
    std::tm utc{};
    if (start == static_cast<std::time_t>(-1) || !::gmtime_r(&start, &utc))
        return std::nullopt;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
    return std::string(text);
}

} // namespace quarvel::board
