// The organiser's set-up of a hall: the schema, one login per seat, and each PC's files.
#pragma once

#include "contest_settings.h"

#include <set>
#include <string>
#include <vector>

namespace quarvel::hall {

class PgConnection;

/** What the organiser asks for. */
struct HallPlan
{
    std::vector<std::string> seats;
    std::string server;   ///< the PCs' connection string, without a login
    std::string sinceUtc; ///< empty, or a time isUtcTime() takes
    std::string folder;   ///< where each seat's files go: folder/<seat>/
    /** Seats that exist already and are to be given a new password (their old files stop). */
    std::set<std::string> newPasswords;
};

/** What the set-up did for one seat. */
struct SeatOutcome
{
    enum class Password
    {
        Made, ///< a new seat, or a new password asked for: a new Contest.pgpass
        Kept  ///< an existing seat: its password and its Contest.pgpass stay as they are
    };
    std::string seat;
    Password password = Password::Made;
};

/** The seats of a list: one a line, blank lines and lines from '#' left out. */
std::vector<std::string> seatsOfList(const std::string& text);

/**
 * Migrates the schema and gives each new seat a login role in the seat group with a new
 * random password; an existing seat keeps its password unless it is in `newPasswords`. Writes
 * `folder`/<seat>/Contest.ini for every seat, and Contest.pgpass (readable by its owner only)
 * for each new password, before the server's change is committed: when a file cannot be
 * written, the change is rolled back and no seat loses its password. Throws HallError naming
 * a bad seat, a bad time, or a role of the server that is no seat of a hall.
 */
std::vector<SeatOutcome> setUpHall(PgConnection& admin, const HallPlan& plan);

/** The password file's line for a seat: any host, port and database. */
std::string passwordFileLine(const std::string& seat, const std::string& password);

} // namespace quarvel::hall
