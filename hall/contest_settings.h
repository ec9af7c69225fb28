// Contest.ini: whether this PC takes part in a contest hall, and how it reaches the server.
#pragma once

#include <optional>
#include <string>

namespace quarvel::hall {

/**
 * [Contest]
 * Server=host=10.0.0.5 dbname=contest sslmode=require   (a libpq connection string)
 * Seat=A01                                              (the seat, and its login role)
 * PasswordFile=Contest.pgpass                           (libpq password file, beside it)
 * Since=2026-12-16T08:00:00Z                            (optional: earlier tests stay home)
 * KeyboardOnly=1                                        (optional: 0 scores and flags what no
 *                                                        keyboard typed, rather than refusing it)
 */
struct ContestSettings
{
    std::string server; ///< without user or password
    std::string seat;
    std::string passwordFile; ///< an absolute path
    std::string sinceUtc;     ///< ISO 8601; empty sends every test of the history
    /** A change of the typing box that no keyboard's keys paid for is refused. */
    bool keyboardOnly = true;
    /**
     * The hall's seats as the organiser's set-up counted them: how widely the hall's first
     * logins spread (login_pacing.h); 0 where Contest.ini does not say.
     */
    int hallSeats = 0;
};

inline constexpr const char* kContestFileName = "Contest.ini";
/** The most seats HallSeats may name. */
inline constexpr int kMostHallSeats = 100000;

/**
 * Whether the text is a real UTC time in one of the two forms Since takes: a day,
 * 2026-12-16, or a second of one, 2026-12-16T08:00:00Z (the year from 2000 on).
 */
bool isUtcTime(const std::string& text);

/** What a time that isUtcTime() refuses is told. */
inline constexpr const char* kUtcTimeForm =
    "不是有效的 UTC 时间: 请写成 2026-12-16 或 2026-12-16T08:00:00Z (日期要存在, 时间带 Z)";

/** Whether the name can be a seat: a letter, then letters, digits or '_', at most 40 in all. */
bool isSeatName(const std::string& seat);

/**
 * The settings of `folder`'s Contest.ini (the folder ending with "/"); none where there is no
 * such file. Throws HallError naming the key that is missing or wrong.
 */
std::optional<ContestSettings> readContestSettings(const std::string& folder);

/** The file's text for the settings, as readContestSettings() reads it back. */
std::string contestFileText(const ContestSettings& settings);

} // namespace quarvel::hall
