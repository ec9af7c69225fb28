// A seat's login is in the hands of whoever can read its PC's password file: everything it may
// write about a round is held to what the server itself saw (its start, on the server's clock),
// and what it may store is bounded, so that one seat can neither rank itself where it did not
// type nor fill the server's disk.
#include "seat_bounds_schema.h"

#include "contest_round.h"

namespace quarvel::hall {

namespace {

/** The fastest a test's text grows, in bytes a second, as the results' figures are bounded. */
constexpr int kFastestBytesASecond = 100;
/**
 * How long after its round's end a seat's start may still be on its way, so that a result that
 * comes before its start (the PC's sender and its round watcher reconnect each on its own) is
 * sent again rather than refused.
 */
constexpr const char* kStartStillComing = "interval '10 minutes'";

} // namespace

std::string seatBoundsMigration()
{
    const std::string allowance =
        "interval '" + std::to_string(kRoundClockAllowanceSeconds) + " seconds'";
    return R"sql(
-- What names the coming text (its file's name, its digest) is the organiser's: a seat reads
-- the round's other columns, and its text at the start, from which its PC takes the digest.
REVOKE SELECT ON quarvel_hall.rounds FROM quarvel_seat;
GRANT SELECT (id, title, minutes, starts_at, ended_at, created, has_roster)
  ON quarvel_hall.rounds TO quarvel_seat;

-- Where a seat's round ends for it: its start by the server's clock and the round's minutes
-- (extensions included), or the early end when that comes first.
CREATE FUNCTION quarvel_hall.seat_round_end(round_start timestamptz, minutes integer,
    ended timestamptz, seat_start timestamptz) RETURNS timestamptz
  LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT least(coalesce(ended, 'infinity'::timestamptz),
               greatest(round_start, seat_start) + minutes * interval '1 minute')
$$;

-- A seat's start is the moment the server hears of it, whatever time the seat writes in it: its
-- lateness is the server's. No start before the round's, nor after its end.
ALTER TABLE quarvel_hall.round_starts ALTER COLUMN started_at SET DEFAULT clock_timestamp();
CREATE OR REPLACE FUNCTION quarvel_hall.judge_start() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
DECLARE
  heard timestamptz := clock_timestamp();
  r record;
BEGIN
  SELECT starts_at, minutes, ended_at INTO r FROM quarvel_hall.rounds WHERE id = NEW.round_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = 'no such round';
  END IF;
  IF heard < r.starts_at - interval '2 seconds' THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'start before the round''s';
  END IF;
  IF heard > quarvel_hall.seat_round_end(r.starts_at, r.minutes, r.ended_at, r.starts_at) THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'start after the round''s end';
  END IF;
  NEW.started_at := heard;
  NEW.lateness_ms := greatest(0, (extract(epoch FROM heard - r.starts_at) * 1000)::bigint);
  NEW.recorded := heard;
  RETURN NEW;
END $$;

-- Progress comes from a seat that started, within its time, no faster than a typist's text
-- grows since the round's start (a PC cut off then is heard of late and types on), and with
-- the log its figures come from.
CREATE FUNCTION quarvel_hall.judge_progress() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
DECLARE
  heard timestamptz := clock_timestamp();
  started timestamptz;
  r record;
BEGIN
  SELECT s.started_at INTO started FROM quarvel_hall.round_starts s
    WHERE s.round_id = NEW.round_id AND s.seat = NEW.seat;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'progress without a start';
  END IF;
  SELECT starts_at, minutes, ended_at INTO r FROM quarvel_hall.rounds WHERE id = NEW.round_id;
  IF heard > quarvel_hall.seat_round_end(r.starts_at, r.minutes, r.ended_at, started)
             + )sql" +
           allowance + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'progress after the round''s end';
  END IF;
  IF NEW.typed_bytes > )sql" +
           std::to_string(kFastestBytesASecond) +
           R"sql( * (extract(epoch FROM heard - r.starts_at) + 2) THEN
    RAISE EXCEPTION USING ERRCODE = '23514',
      MESSAGE = 'progress faster than the time since the start allows';
  END IF;
  IF NEW.typed_bytes > 0 AND octet_length(NEW.keystroke_log) = 0 THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'progress without its keystroke log';
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER judge_progress BEFORE INSERT OR UPDATE ON quarvel_hall.round_progress
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.judge_progress();

-- A result of a round is the seat's one test in it: from a seat the server saw start it,
-- finished within the seat's time and not after the row's own arrival (a PC's clock may be
-- off by the allowance). Its lateness is the server's. A seat's rows are bounded: so many an
-- hour, and their logs so many bytes altogether. Run as the hall's owner, which reads what a
-- seat may not (its other results); a seat's rows are judged one at a time.
CREATE FUNCTION quarvel_hall.judge_result() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog AS $$
DECLARE
  heard timestamptz := clock_timestamp();
  r record;
  s record;
  seat_ends timestamptz;
BEGIN
  PERFORM pg_advisory_xact_lock(1364482385, hashtext(NEW.seat));
  -- The same test sent again: kept once as it is, by its key.
  IF EXISTS (SELECT 1 FROM quarvel_hall.results o WHERE o.seat = NEW.seat AND o.id = NEW.id) THEN
    RETURN NEW;
  END IF;
  IF (SELECT count(*) FROM quarvel_hall.results o WHERE o.seat = NEW.seat
        AND o.arrived > heard - interval '1 hour') >= )sql" +
           std::to_string(kSeatResultsAnHour) + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '53400', MESSAGE = 'too many results from this seat this hour';
  END IF;
  IF (SELECT coalesce(sum(octet_length(o.keystroke_log)), 0) FROM quarvel_hall.results o
        WHERE o.seat = NEW.seat) + octet_length(NEW.keystroke_log) > )sql" +
           std::to_string(kSeatLogBytes) + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'the seat''s keystroke logs are full';
  END IF;
  NEW.start_lateness_ms := 0;
  IF NEW.round_id = '' THEN
    RETURN NEW;
  END IF;
  SELECT starts_at, minutes, ended_at, has_roster INTO r FROM quarvel_hall.rounds
    WHERE id = NEW.round_id::uuid;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'no such round';
  END IF;
  IF r.has_roster AND NOT EXISTS (SELECT 1 FROM quarvel_hall.round_roster l
                                  WHERE l.round_id = NEW.round_id::uuid AND l.seat = NEW.seat) THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'the seat is not on the round''s roster';
  END IF;
  SELECT started_at, lateness_ms INTO s FROM quarvel_hall.round_starts
    WHERE round_id = NEW.round_id::uuid AND seat = NEW.seat;
  IF NOT FOUND THEN
    IF heard > quarvel_hall.seat_round_end(r.starts_at, r.minutes, r.ended_at, r.starts_at)
               + )sql" +
           kStartStillComing + R"sql( THEN
      RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'no start of the seat in the round';
    END IF;
    RAISE EXCEPTION USING ERRCODE = '55000', MESSAGE = 'no start of the seat in the round yet';
  END IF;
  IF EXISTS (SELECT 1 FROM quarvel_hall.results o
             WHERE o.seat = NEW.seat AND o.round_id = NEW.round_id) THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'a second result of the seat in the round';
  END IF;
  seat_ends := quarvel_hall.seat_round_end(r.starts_at, r.minutes, r.ended_at, s.started_at);
  IF NEW.finished_utc > seat_ends + )sql" +
           allowance + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'a result finished after the round''s end';
  END IF;
  IF NEW.finished_utc > heard + )sql" +
           allowance + R"sql( THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'a result that arrives before its finish';
  END IF;
  NEW.start_lateness_ms := s.lateness_ms;
  RETURN NEW;
END $$;
REVOKE EXECUTE ON FUNCTION quarvel_hall.judge_result() FROM PUBLIC;
CREATE TRIGGER judge_result BEFORE INSERT ON quarvel_hall.results
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.judge_result();
-- A notice says only that something may have changed: every login of the server may listen,
-- and no seat's name, round or arrival is another's business. (Equal notices of a transaction
-- are one.)
CREATE OR REPLACE FUNCTION quarvel_hall.announce() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
BEGIN
  PERFORM pg_notify('quarvel_hall', '');
  RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION quarvel_hall.announce_round() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
BEGIN
  PERFORM pg_notify(')sql" +
           std::string(kRoundChannel) + R"sql(', '');
  RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION quarvel_hall.announce_progress() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
BEGIN
  PERFORM pg_notify(')sql" +
           kProgressChannel + R"sql(', '');
  RETURN NULL;
END $$;
CREATE INDEX results_by_seat_arrival ON quarvel_hall.results (seat, arrived);
CREATE INDEX results_by_round ON quarvel_hall.results (round_id, seat) WHERE round_id <> '';
)sql";
}

} // namespace quarvel::hall
