// Each seat inserts its own results and nothing else: no update, no delete, no reading, and the
// row-level policy ties the row's seat to the login that sends it. The organiser reads all.
// (A seat reads its rounds and reports its progress in them: round_schema.cpp.)
#include "hall_schema.h"

#include "hall_error.h"
#include "key_figures_schema.h"
#include "live_witness_schema.h"
#include "pg_connection.h"
#include "result_columns.h"
#include "round_schema.h"
#include "seat_bounds_schema.h"
#include "start_name_schema.h"

#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/test_length.h"
#include "core/typist_name.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

namespace quarvel::hall {

namespace {

/**
 * 0 to 1: the results, the seats, and the signal of each arrival. The columns a seat fills,
 * and its right to insert them, are those of result_columns.cpp.
 */
std::string firstMigration()
{
    return R"sql(
CREATE SCHEMA quarvel_hall;
REVOKE ALL ON SCHEMA quarvel_hall FROM PUBLIC;
CREATE TABLE quarvel_hall.schema_version (version integer NOT NULL);
INSERT INTO quarvel_hall.schema_version VALUES (0);
CREATE TABLE quarvel_hall.seats (seat text PRIMARY KEY);
CREATE TABLE quarvel_hall.results (
  seat text NOT NULL DEFAULT current_user,
)sql" + resultColumnLines(resultColumns(), 1) +
           R"sql(  arrived timestamptz NOT NULL DEFAULT clock_timestamp(),
  arrival bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  -- The inserting transaction: rows appear in the order their transactions commit, not in
  -- the order of their arrival numbers, and a reader follows the transactions.
  inserted_by xid8 NOT NULL DEFAULT pg_current_xact_id(),
  PRIMARY KEY (seat, id));
CREATE INDEX results_by_transaction ON quarvel_hall.results (inserted_by);
ALTER TABLE quarvel_hall.results ENABLE ROW LEVEL SECURITY;
CREATE POLICY seat_inserts_its_own ON quarvel_hall.results FOR INSERT TO quarvel_seat
  WITH CHECK (seat = current_user);
CREATE POLICY organiser_reads_all ON quarvel_hall.results FOR SELECT TO quarvel_organiser
  USING (true);
CREATE FUNCTION quarvel_hall.announce() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
BEGIN
  PERFORM pg_notify('quarvel_hall', NEW.arrival::text);
  RETURN NULL;
END $$;
CREATE TRIGGER announce_arrival AFTER INSERT ON quarvel_hall.results
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.announce();
GRANT USAGE ON SCHEMA quarvel_hall TO quarvel_seat, quarvel_organiser;
GRANT SELECT ON quarvel_hall.schema_version TO quarvel_seat, quarvel_organiser;
)sql" + seatResultGrant(resultColumns(), 1) +
           R"sql(GRANT SELECT ON quarvel_hall.results, quarvel_hall.seats TO quarvel_organiser;
)sql";
}

/**
 * 1 to 2: a seat's login can no longer fill the server: only the hall's logins may connect to
 * its database, none may make temporary tables in it, and a curve is no longer than its test
 * needs (a point each 10 s, each at most a bigint and its comma). Rows already there stay as
 * they are.
 */
constexpr const char* kLoginsMigration = R"sql(
DO $$ BEGIN
  EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO quarvel_seat, quarvel_organiser',
                 current_database());
END $$;
ALTER TABLE quarvel_hall.results ADD CONSTRAINT curve_fits_its_test
  CHECK (length(typed_every_10s) <= (minutes::bigint * 6 + 1) * 21) NOT VALID;
)sql";

/**
 * A class of the characters no name may hold, in the server's regular expressions, from the
 * list the start of a test refuses (no text on the server holds U+0000).
 */
std::string invisibleClass()
{
    std::string members;
    for (const core::CodePointRange& range : core::invisibleCharacters()) {
        char text[32];
        std::snprintf(text, sizeof text, "\\U%08X-\\U%08X",
                      static_cast<unsigned>(std::max<char32_t>(range.first, 1)),
                      static_cast<unsigned>(range.last));
        members += text;
    }
    return "[" + members + "]";
}

/**
 * 2 to 3: rows no program of ours makes are refused: the figures must agree with each other as
 * the typing test computes them, the times lie in this century and no later than the row's
 * arrival and a clock allowance, and the name is of the start's length and characters. Rows
 * already there stay as they are (NOT VALID); the board checks what it reads on its own.
 */
std::string relationsMigration()
{
    return R"sql(
ALTER TABLE quarvel_hall.results
  ADD CONSTRAINT figures_agree CHECK (
    minutes BETWEEN 1 AND )sql" +
           std::to_string(core::kLongestTestMinutes) + R"sql(
    AND correct_bytes >= 0 AND wrong_bytes >= 0
    AND typed_bytes = correct_bytes + wrong_bytes
    AND score = typed_bytes - )sql" +
           std::to_string(core::kWrongBytePenalty) + R"sql( * wrong_bytes
    AND typed_bytes <= minutes::bigint * 60 * 100
    AND chars_correct >= 0 AND chars_correct <= chars_typed
    AND chars_typed <= typed_bytes AND chars_correct <= correct_bytes
    AND speed >= 0 AND speed <= chars_correct * 60.0 * (1 + 1e-9)
    AND accuracy >= 0 AND accuracy <= 1
    AND ((chars_typed = 0 AND accuracy = 0)
         OR abs(accuracy - chars_correct::float8 / nullif(chars_typed, 0)) <= 1e-9)
    AND typed_every_10s ~ '^([0-9]+(,[0-9]+)*)?$'
    AND sample_sha256 ~ '^([0-9a-f]{64})?$'
    AND status ~ '^[a-z]+$') NOT VALID,
  ADD CONSTRAINT times_hold CHECK (
    started_utc >= '2000-01-01T00:00:00Z'
    AND finished_utc >= started_utc
    AND finished_utc <= arrived + interval '5 minutes') NOT VALID,
  ADD CONSTRAINT name_shows_as_itself CHECK (
    length(name) BETWEEN 1 AND )sql" +
           std::to_string(core::kLongestName) + " AND name !~ '" + invisibleClass() +
           R"sql(') NOT VALID,
  ADD CONSTRAINT host_is_plain CHECK (host !~ '[-]') NOT VALID;
)sql";
}

/**
 * 3 to 4: each result carries its keystroke log, so that a board can replay it. The server
 * holds a log to the bound the program's own reader holds it to, so that no seat can fill the
 * server with a longer one; rows already there read as having none.
 */
std::string keystrokeLogMigration()
{
    return R"sql(
ALTER TABLE quarvel_hall.results
)sql" + addedResultColumns(resultColumns(), 4) +
           R"sql(  ADD CONSTRAINT keystroke_log_fits CHECK (octet_length(keystroke_log) <= )sql" +
           std::to_string(core::kLongestKeystrokeLog) + R"sql();
)sql" + seatResultGrant(resultColumns(), 4);
}

/** Each step takes the schema from its index's version to the next. */
const std::vector<std::string>& migrations()
{
    static const std::vector<std::string> steps = {
        firstMigration(),       kLoginsMigration,
        relationsMigration(),   keystrokeLogMigration(),
        roundsMigration(),      heldSampleMigration(),
        seatBoundsMigration(),  liveWitnessMigration(),
        keyFiguresMigration(9), startNameMigration(invisibleClass())};
    return steps;
}

/** The schema's version; 0 where the server has none. */
int versionOf(PgConnection& connection)
{
    PgResult present =
        connection.exec("SELECT to_regclass('quarvel_hall.schema_version') IS NOT NULL");
    if (present.text(0, 0) != "t")
        return 0;
    PgResult version = connection.exec("SELECT max(version) FROM quarvel_hall.schema_version");
    if (version.rows() != 1 || version.columns() != 1 || version.isNull(0, 0))
        return 0;
    const std::string text = version.text(0, 0);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        throw HallError("比赛服务器上的成绩表版本无法读取: " + text.substr(0, 40));
    return number;
}

[[noreturn]] void refuseNewer(int version)
{
    throw HallError("比赛服务器上的成绩表是更新版本的程序建立的 (版本 " + std::to_string(version) +
                    ", 本程序只认识到版本 " + std::to_string(kHallVersion) + "), 请先更新本程序");
}

} // namespace

const std::string& hallMigration(int version)
{
    return migrations().at(static_cast<std::size_t>(version));
}

void migrateHall(PgConnection& admin)
{
    admin.exec("BEGIN");
    try {
        // Two boards setting up the same hall at once take turns.
        admin.exec("SELECT pg_advisory_xact_lock(1364482384)");
        for (const char* group : {kSeatGroup, kOrganiserGroup}) {
            PgResult found =
                admin.exec("SELECT 1 FROM pg_roles WHERE rolname = $1", PgParams{group});
            if (found.rows() == 0)
                admin.exec("CREATE ROLE " + admin.identifier(group) + " NOLOGIN");
        }
        int version = versionOf(admin);
        if (version > kHallVersion)
            refuseNewer(version);
        for (; version < kHallVersion; ++version) {
            admin.exec(hallMigration(version));
            admin.exec("UPDATE quarvel_hall.schema_version SET version = " +
                       std::to_string(version + 1));
        }
        admin.exec("COMMIT");
    } catch (...) {
        libpq().PQclear(libpq().PQexec(admin.handle(), "ROLLBACK"));
        throw;
    }
}

void requireHallSchema(PgConnection& connection)
{
    const int version = versionOf(connection);
    if (version == 0)
        throw HallError(
            "比赛服务器上还没有比赛的成绩表: 请组织者先用 quarvel-board --hall-setup 建立比赛");
    if (version > kHallVersion)
        refuseNewer(version);
    // An older hall lacks columns this program sends and reads: the organiser's board
    // migrates it on setting it up again.
    if (version < kHallVersion)
        throw HallError("比赛服务器上的成绩表是旧版本的程序建立的 (版本 " +
                        std::to_string(version) + ", 本程序需要版本 " +
                        std::to_string(kHallVersion) +
                        "), 请组织者先用 quarvel-board --hall-setup 更新比赛");
}

} // namespace quarvel::hall
