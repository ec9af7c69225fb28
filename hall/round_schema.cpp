// A round's text is the one thing a PC must not have early: the server hands it to a seat only
// once its own clock has passed the start, whatever the PC's clock says. Everything else a seat
// may read at any time; what it writes is its own start, once, and its own progress.
#include "round_schema.h"

#include "contest_round.h"
#include "result_columns.h"

#include "core/keystroke_log.h"
#include "core/test_length.h"
#include "core/text_file.h"
#include "core/typist_name.h"

namespace quarvel::hall {

namespace {

constexpr const char* kUuidPattern =
    "^([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})?$";

} // namespace

std::string roundsMigration()
{
    const std::string longestMinutes = std::to_string(core::kLongestTestMinutes);
    const std::string largestSample = std::to_string(core::kLargestTextFile);
    const std::string longestLog = std::to_string(core::kLongestKeystrokeLog);
    const std::string longestName = std::to_string(core::kLongestName);
    return R"sql(
CREATE TABLE quarvel_hall.rounds (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  title text NOT NULL CHECK (length(title) BETWEEN 1 AND )sql" +
           std::to_string(kLongestRoundTitle) + R"sql(),
  sample_name text NOT NULL CHECK (length(sample_name) <= 1000),
  sample_sha256 text NOT NULL CHECK (sample_sha256 ~ '^[0-9a-f]{64}$'),
  minutes integer NOT NULL CHECK (minutes BETWEEN 1 AND )sql" +
           longestMinutes + R"sql(),
  starts_at timestamptz NOT NULL,
  ended_at timestamptz,
  created timestamptz NOT NULL DEFAULT clock_timestamp(),
  has_roster boolean NOT NULL DEFAULT false);
CREATE TABLE quarvel_hall.round_samples (
  round_id uuid PRIMARY KEY REFERENCES quarvel_hall.rounds ON DELETE CASCADE,
  sample bytea NOT NULL CHECK (octet_length(sample) BETWEEN 1 AND )sql" +
           largestSample + R"sql());
CREATE TABLE quarvel_hall.round_roster (
  round_id uuid NOT NULL REFERENCES quarvel_hall.rounds ON DELETE CASCADE,
  seat text NOT NULL,
  name text NOT NULL CHECK (length(name) BETWEEN 1 AND )sql" +
           longestName + R"sql(),
  group_name text NOT NULL DEFAULT '' CHECK (length(group_name) <= 200),
  PRIMARY KEY (round_id, seat));
-- A seat's start is recorded once: the first one counts, as its test started then.
CREATE TABLE quarvel_hall.round_starts (
  round_id uuid NOT NULL REFERENCES quarvel_hall.rounds ON DELETE CASCADE,
  seat text NOT NULL DEFAULT current_user,
  started_at timestamptz NOT NULL,
  lateness_ms bigint NOT NULL DEFAULT 0 CHECK (lateness_ms >= 0),
  recorded timestamptz NOT NULL DEFAULT clock_timestamp(),
  PRIMARY KEY (round_id, seat));
-- The latest progress only: each report replaces the one before.
CREATE TABLE quarvel_hall.round_progress (
  round_id uuid NOT NULL REFERENCES quarvel_hall.rounds ON DELETE CASCADE,
  seat text NOT NULL DEFAULT current_user,
  sent_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  typed_bytes bigint NOT NULL,
  correct_bytes bigint NOT NULL,
  wrong_bytes bigint NOT NULL,
  keystroke_log bytea NOT NULL DEFAULT ''::bytea,
  CONSTRAINT progress_adds_up CHECK (correct_bytes >= 0 AND wrong_bytes >= 0
    AND typed_bytes = correct_bytes + wrong_bytes),
  CONSTRAINT progress_log_fits CHECK (octet_length(keystroke_log) <= )sql" +
           longestLog + R"sql(),
  PRIMARY KEY (round_id, seat));

-- The start is the server's to judge: a seat's lateness is its start after the round's, and a
-- start before the round's (give or take a PC's clock) or after the server's now is no start.
CREATE FUNCTION quarvel_hall.judge_start() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
DECLARE
  round_start timestamptz;
BEGIN
  SELECT starts_at INTO round_start FROM quarvel_hall.rounds WHERE id = NEW.round_id;
  IF round_start IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = 'no such round';
  END IF;
  IF NEW.started_at < round_start - interval '2 seconds'
     OR NEW.started_at > clock_timestamp() + interval '2 seconds' THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'start outside the round';
  END IF;
  NEW.lateness_ms := greatest(0, (extract(epoch FROM NEW.started_at - round_start) * 1000)::bigint);
  NEW.recorded := clock_timestamp();
  RETURN NEW;
END $$;
CREATE TRIGGER judge_start BEFORE INSERT ON quarvel_hall.round_starts
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.judge_start();
-- A report's time is the server's, never the PC's.
CREATE FUNCTION quarvel_hall.stamp_progress() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
BEGIN
  NEW.sent_at := clock_timestamp();
  RETURN NEW;
END $$;
CREATE TRIGGER stamp_progress BEFORE INSERT OR UPDATE ON quarvel_hall.round_progress
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.stamp_progress();

CREATE FUNCTION quarvel_hall.announce_round() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
BEGIN
  PERFORM pg_notify(')sql" +
           kRoundChannel + R"sql(', NEW.id::text);
  RETURN NULL;
END $$;
CREATE TRIGGER announce_round AFTER INSERT OR UPDATE ON quarvel_hall.rounds
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.announce_round();
CREATE FUNCTION quarvel_hall.announce_progress() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog AS $$
BEGIN
  PERFORM pg_notify(')sql" +
           kProgressChannel + R"sql(', NEW.seat);
  RETURN NULL;
END $$;
CREATE TRIGGER announce_progress AFTER INSERT OR UPDATE ON quarvel_hall.round_progress
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.announce_progress();
CREATE TRIGGER announce_start AFTER INSERT ON quarvel_hall.round_starts
  FOR EACH ROW EXECUTE FUNCTION quarvel_hall.announce_progress();

ALTER TABLE quarvel_hall.rounds ENABLE ROW LEVEL SECURITY;
ALTER TABLE quarvel_hall.round_samples ENABLE ROW LEVEL SECURITY;
ALTER TABLE quarvel_hall.round_roster ENABLE ROW LEVEL SECURITY;
ALTER TABLE quarvel_hall.round_starts ENABLE ROW LEVEL SECURITY;
ALTER TABLE quarvel_hall.round_progress ENABLE ROW LEVEL SECURITY;
-- A seat sees its own roster lines, so the rounds it sees are those without a roster and
-- those whose roster names it.
CREATE POLICY seat_reads_its_lines ON quarvel_hall.round_roster FOR SELECT TO quarvel_seat
  USING (seat = current_user);
CREATE POLICY seat_reads_its_rounds ON quarvel_hall.rounds FOR SELECT TO quarvel_seat
  USING (NOT has_roster OR EXISTS (SELECT 1 FROM quarvel_hall.round_roster l
                                   WHERE l.round_id = id AND l.seat = current_user));
-- The text on the server's clock, not the PC's; a round ended before its start never had one.
CREATE POLICY seat_reads_a_started_sample ON quarvel_hall.round_samples FOR SELECT
  TO quarvel_seat
  USING (EXISTS (SELECT 1 FROM quarvel_hall.rounds r WHERE r.id = round_id
                 AND r.starts_at <= clock_timestamp()
                 AND (r.ended_at IS NULL OR r.ended_at > r.starts_at)));
CREATE POLICY seat_starts_its_rounds ON quarvel_hall.round_starts FOR INSERT TO quarvel_seat
  WITH CHECK (seat = current_user
              AND EXISTS (SELECT 1 FROM quarvel_hall.rounds r WHERE r.id = round_id));
CREATE POLICY seat_reads_its_starts ON quarvel_hall.round_starts FOR SELECT TO quarvel_seat
  USING (seat = current_user);
CREATE POLICY seat_reports_its_progress ON quarvel_hall.round_progress TO quarvel_seat
  USING (seat = current_user)
  WITH CHECK (seat = current_user
              AND EXISTS (SELECT 1 FROM quarvel_hall.rounds r WHERE r.id = round_id));
CREATE POLICY organiser_does_all ON quarvel_hall.rounds TO quarvel_organiser
  USING (true) WITH CHECK (true);
CREATE POLICY organiser_does_all ON quarvel_hall.round_samples TO quarvel_organiser
  USING (true) WITH CHECK (true);
CREATE POLICY organiser_does_all ON quarvel_hall.round_roster TO quarvel_organiser
  USING (true) WITH CHECK (true);
CREATE POLICY organiser_reads_all ON quarvel_hall.round_starts FOR SELECT TO quarvel_organiser
  USING (true);
CREATE POLICY organiser_reads_all ON quarvel_hall.round_progress FOR SELECT
  TO quarvel_organiser USING (true);

GRANT SELECT ON quarvel_hall.rounds, quarvel_hall.round_samples, quarvel_hall.round_roster
  TO quarvel_seat;
GRANT SELECT, INSERT (round_id, started_at) ON quarvel_hall.round_starts TO quarvel_seat;
GRANT SELECT, INSERT (round_id, typed_bytes, correct_bytes, wrong_bytes, keystroke_log),
  UPDATE (typed_bytes, correct_bytes, wrong_bytes, keystroke_log)
  ON quarvel_hall.round_progress TO quarvel_seat;
GRANT SELECT, INSERT, UPDATE, DELETE ON quarvel_hall.rounds, quarvel_hall.round_samples,
  quarvel_hall.round_roster TO quarvel_organiser;
GRANT SELECT ON quarvel_hall.round_starts, quarvel_hall.round_progress TO quarvel_organiser;

-- A result names the round it was typed in, and how late its PC started it.
ALTER TABLE quarvel_hall.results
)sql" + addedResultColumns(resultColumns(), 5) +
           R"sql(  ADD CONSTRAINT round_is_named CHECK (round_id ~ ')sql" + kUuidPattern + R"sql('),
  ADD CONSTRAINT lateness_holds CHECK (start_lateness_ms >= 0);
)sql" + seatResultGrant(resultColumns(), 5);
}

std::string heldSampleMigration()
{
    const std::string longestHold = std::to_string(kLongestStartHold.count());
    return R"sql(
-- A seat's question for a round's text, asked a moment ahead of the start with `hold`: the
-- server answers it when its own clock reaches the start, so that a hall's PCs are not all
-- asking in that moment. The answer is what the rules on the texts give the seat then (the
-- function runs as the seat), the text or none, beside the server's clock.
CREATE FUNCTION quarvel_hall.round_sample_at_start(wanted uuid, hold boolean,
    OUT has_text boolean, OUT sample_hex text, OUT server_now_ms bigint)
  LANGUAGE plpgsql SECURITY INVOKER
  SET search_path = pg_catalog SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  starts timestamptz;
BEGIN
  IF hold THEN
    SELECT r.starts_at INTO starts FROM quarvel_hall.rounds r WHERE r.id = wanted;
    -- Held briefly only: a longer wait would read as a server gone silent.
    IF starts > clock_timestamp()
       AND starts <= clock_timestamp() + )sql" +
           longestHold + R"sql( * interval '1 millisecond' THEN
      PERFORM pg_sleep(extract(epoch FROM starts - clock_timestamp()));
    END IF;
  END IF;
  SELECT s.sample IS NOT NULL, encode(s.sample, 'hex'),
         (extract(epoch FROM clock_timestamp()) * 1000)::bigint
    INTO has_text, sample_hex, server_now_ms
    FROM (VALUES (1)) AS one LEFT JOIN quarvel_hall.round_samples s ON s.round_id = wanted;
END $$;
REVOKE EXECUTE ON FUNCTION quarvel_hall.round_sample_at_start(uuid, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION quarvel_hall.round_sample_at_start(uuid, boolean) TO quarvel_seat;
)sql";
}

} // namespace quarvel::hall
