// The contest server's tables, versioned: created and migrated by the organiser's board,
// checked by every PC and board before they use them.
#pragma once

#include <string>
#include <vector>

namespace quarvel::hall {

class PgConnection;

/** The schema this program writes and reads. */
constexpr int kHallVersion = 10;

/** The group roles: every seat's login is in the first, the organiser's in the second. */
inline constexpr const char* kSeatGroup = "quarvel_seat";
inline constexpr const char* kOrganiserGroup = "quarvel_organiser";

/**
 * Creates the group roles and migrates the schema forward to kHallVersion; the connection
 * needs the right to create roles and schemas. Throws HallError for a newer schema.
 */
void migrateHall(PgConnection& admin);

/**
 * The step that takes a hall's schema from `version` (0 to kHallVersion - 1) to the next, as
 * every hall at that version has run it or will.
 */
const std::string& hallMigration(int version);

/**
 * Throws HallError when the server has no hall schema, or one older or newer than this
 * program's.
 */
void requireHallSchema(PgConnection& connection);

} // namespace quarvel::hall
