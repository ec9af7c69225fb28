// A seat's login is in the hands of whoever can read its PC's password file: what the server
// records of a live test is what it heard and when, by its own clock, never a time the seat
// writes, and a seat can neither report for a test it did not start nor outrun a typist.
#include "live_witness_schema.h"

#include "seat_bounds_schema.h"

#include "core/test_length.h"

namespace quarvel::hall {

namespace {

/** The fastest a test's text grows, in bytes a second, as the results' figures are bounded. */
constexpr int kFastestBytesASecond = 100;

} // namespace

// Joins raw SQL pieces with numbers from the C++ constants, so the server enforces the limits the
// program was built with. Only integers are spliced in, hence no quoting. A database keeps the
// text it ran: changing a constant later affects newly migrated databases alone, and an existing
// one needs a further step replacing the function or the CHECK. Nothing says IF NOT EXISTS, so a
// second run stops at the first CREATE TABLE. The schema quarvel_hall and the roles quarvel_seat
// and quarvel_organiser must exist beforehand, and the role that runs the script owns both trigger
// functions.
std::string liveWitnessMigration()
{
    // An SQL interval spliced into judge_live_progress(), where it lengthens the time a test may
    // still report. Were the constant 30, a 5-minute test started at 10:00:00 would be heard up to
    // 10:05:30. The other limits there count from the same started_at. Ten seconds in, typed_bytes
    // may reach 100 * (10 + 2) = 1200, and 1201 is refused; once 10 / 2 + 10 = 15 reports are
    // counted, the next is refused until since grows. The added 2 and 10 leave room for the first
    // reports, when since is still near zero.
    const std::string allowance =
        "interval '" + std::to_string(kRoundClockAllowanceSeconds) + " seconds'";
    // Both functions run as the owner, so current_user inside them is not the seat: they go by
    // NEW.seat, which the column default fills before the trigger fires. The advisory lock queues
    // one seat's starts until the transaction ends, since two at once could each miss the other in
    // the hour's count and both pass. FOR UPDATE likewise queues the reports of one test. The
    // reports + 1 update fires judge_live_start() too, and passes because minutes is unchanged.
    // The column grants keep a seat from writing seat, started_at, heard_at or reports itself.
    return R"sql(
-- A test's start as the server heard it: the first one counts. Its minutes may grow (a round's
-- extension), never shrink.
CREATE TABLE quarvel_hall.live_tests (
  seat text NOT NULL DEFAULT current_user,
  test_id uuid NOT NULL,
  minutes integer NOT NULL CHECK (minutes BETWEEN 1 AND )sql" +
           std::to_string(core::kLongestTestMinutes) + R"sql(),
  started_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  reports integer NOT NULL DEFAULT 0,
  PRIMARY KEY (seat, test_id));
CREATE INDEX live_tests_by_seat_start ON quarvel_hall.live_tests (seat, started_at);
-- Each report of a live test's progress, kept: the board holds the whole course against the
-- final keystroke log.
CREATE TABLE quarvel_hall.live_progress (
  seat text NOT NULL DEFAULT current_user,
  test_id uuid NOT NULL,
  heard_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  typed_bytes bigint NOT NULL CHECK (typed_bytes >= 0),
  FOREIGN KEY (seat, test_id) REFERENCES quarvel_hall.live_tests ON DELETE CASCADE);
CREATE INDEX live_progress_by_test ON quarvel_hall.live_progress (seat, test_id, heard_at);
CREATE INDEX live_progress_by_seat ON quarvel_hall.live_progress (seat, heard_at);

-- The start is the moment the server hears of it; a seat's starts are as bounded as its results.
-- Run as the hall's owner, which counts the seat's other starts.
CREATE FUNCTION quarvel_hall.judge_live_start() RETURNS trigger LANGUAGE plpgsql
  SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  heard timestamptz := clock_timestamp();
BEGIN
  IF TG_OP = 'UPDATE' THEN
    IF NEW.minutes < OLD.minutes THEN
      RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'a live test''s minutes only grow';
    END IF;
    RETURN NEW; -- a seat may change nothing else (its grant), the owner counts the reports
  END IF;
  PERFORM pg_advisory_xact_lock(1364482386, hashtext(NEW.seat));
  IF (SELECT count(*) FROM quarvel_hall.live_tests o WHERE o.seat = NEW.seat
        AND o.started_at > heard - interval '1 hour') >= )sql" +
           std::to_string(kSeatResultsAnHour) + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '53400', MESSAGE = 'too many live tests from this seat this hour';
  END IF;
  NEW.started_at := heard;
  NEW.reports := 0;
  RETURN NEW;
END $$;
REVOKE EXECUTE ON FUNCTION quarvel_hall.judge_live_start() FROM PUBLIC;
CREATE TRIGGER judge_live_start BEFORE INSERT OR UPDATE ON quarvel_hall.live_tests
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.judge_live_start();

-- Progress comes from a seat that started the test, within its minutes (and a PC's clock
-- allowance), no faster than a typist's text grows since the server heard the start, and no
-- oftener than a PC reports. Run as the hall's owner, which counts the seat's reports.
CREATE FUNCTION quarvel_hall.judge_live_progress() RETURNS trigger LANGUAGE plpgsql
  SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  heard timestamptz := clock_timestamp();
  t record;
  since double precision;
BEGIN
  SELECT started_at, minutes, reports INTO t FROM quarvel_hall.live_tests
    WHERE seat = NEW.seat AND test_id = NEW.test_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'progress without a start';
  END IF;
  since := extract(epoch FROM heard - t.started_at);
  IF heard > t.started_at + t.minutes * interval '1 minute' + )sql" +
           allowance + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'progress after the test''s end';
  END IF;
  IF NEW.typed_bytes > )sql" +
           std::to_string(kFastestBytesASecond) + R"sql( * (since + 2) THEN
    RAISE EXCEPTION USING ERRCODE = '23514',
      MESSAGE = 'progress faster than the time since the start allows';
  END IF;
  IF t.reports >= since / 2 + 10 THEN
    RAISE EXCEPTION USING ERRCODE = '53400', MESSAGE = 'progress reported too often';
  END IF;
  IF (SELECT count(*) FROM quarvel_hall.live_progress o WHERE o.seat = NEW.seat
        AND o.heard_at > heard - interval '1 hour') >= )sql" +
           std::to_string(kSeatLiveReportsAnHour) + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '53400', MESSAGE = 'too many live reports from this seat this hour';
  END IF;
  UPDATE quarvel_hall.live_tests SET reports = reports + 1
    WHERE seat = NEW.seat AND test_id = NEW.test_id;
  NEW.heard_at := heard;
  RETURN NEW;
END $$;
REVOKE EXECUTE ON FUNCTION quarvel_hall.judge_live_progress() FROM PUBLIC;
CREATE TRIGGER judge_live_progress BEFORE INSERT ON quarvel_hall.live_progress
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.judge_live_progress();

ALTER TABLE quarvel_hall.live_tests ENABLE ROW LEVEL SECURITY;
ALTER TABLE quarvel_hall.live_progress ENABLE ROW LEVEL SECURITY;
CREATE POLICY seat_starts_its_tests ON quarvel_hall.live_tests FOR INSERT TO quarvel_seat
  WITH CHECK (seat = current_user);
CREATE POLICY seat_reads_its_tests ON quarvel_hall.live_tests FOR SELECT TO quarvel_seat
  USING (seat = current_user);
CREATE POLICY seat_lengthens_its_tests ON quarvel_hall.live_tests FOR UPDATE TO quarvel_seat
  USING (seat = current_user) WITH CHECK (seat = current_user);
CREATE POLICY seat_reports_its_tests ON quarvel_hall.live_progress FOR INSERT TO quarvel_seat
  WITH CHECK (seat = current_user);
CREATE POLICY organiser_reads_all ON quarvel_hall.live_tests FOR SELECT TO quarvel_organiser
  USING (true);
CREATE POLICY organiser_reads_all ON quarvel_hall.live_progress FOR SELECT TO quarvel_organiser
  USING (true);
GRANT SELECT (test_id, minutes, started_at), INSERT (test_id, minutes), UPDATE (minutes)
  ON quarvel_hall.live_tests TO quarvel_seat;
GRANT INSERT (test_id, typed_bytes) ON quarvel_hall.live_progress TO quarvel_seat;
GRANT SELECT ON quarvel_hall.live_tests, quarvel_hall.live_progress TO quarvel_organiser;
)sql";
}

} // namespace quarvel::hall
