// The organiser's set-up of a hall: the schema, one login per seat, and each PC's files.
#pragma once

#include "contest_settings.h"

#include <string>
#include <vector>

namespace quarvel::hall {

class PgConnection;

struct SeatLogin
{
    std::string seat;
    std::string password; ///< new and random; the server keeps only its SCRAM verifier
};

/** The seats of a list: one a line, blank lines and lines from '#' left out. */
std::vector<std::string> seatsOfList(const std::string& text);

/**
 * Migrates the schema and gives each seat a login role in the seat group with a new
 * password (a seat that exists gets a new one). Throws HallError, naming a bad seat.
 */
std::vector<SeatLogin> setUpHall(PgConnection& admin, const std::vector<std::string>& seats);

/**
 * Writes `folder`/<seat>/Contest.ini and its password file (readable by its owner only), for
 * copying into that PC's program folder. `server` is the PCs' connection string.
 */
void writeSeatFiles(const std::string& folder, const std::string& server,
                    const std::string& sinceUtc, const SeatLogin& login);

/** The password file's line for the seat: any host, port and database. */
std::string passwordFileLine(const SeatLogin& login);

} // namespace quarvel::hall
