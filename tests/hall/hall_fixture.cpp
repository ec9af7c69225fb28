#include "hall_fixture.h"

#include "core/random_uuid.h"
#include "core/utc_time.h"
#include "hall/hall_setup.h"
#include "tests/support/finished_tests.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quarvel::testing {

PgCluster& cluster()
{
    static PgCluster server;
    return server;
}

std::string freshHallDatabase()
{
    static std::atomic<int> number{0};
    const std::string name = "hall" + std::to_string(++number);
    hall::PgConnection admin(cluster().admin());
    admin.exec("CREATE DATABASE " + name);
    return name;
}

std::vector<std::unique_ptr<HallPc>> hallPcs(const std::string& database,
                                             const std::vector<std::string>& seats)
{
    hall::PgConnection admin(cluster().admin(database));
    TempFolder made;
    hall::HallPlan plan;
    plan.seats = seats;
    plan.server = cluster().server(database);
    plan.folder = made.folder();
    // Seat roles belong to the whole server: a name another test's hall used gets a new one.
    plan.newPasswords = {seats.begin(), seats.end()};
    hall::setUpHall(admin, plan);
    std::vector<std::unique_ptr<HallPc>> pcs;
    for (const std::string& seat : seats) {
        auto pc = std::make_unique<HallPc>();
        pc->folder.write("Contest.ini", made.read(seat + "/Contest.ini"));
        pc->folder.write("Contest.pgpass", made.read(seat + "/Contest.pgpass"));
        std::filesystem::permissions(pc->folder.path("Contest.pgpass"),
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
        pc->settings = *hall::readContestSettings(pc->folder.folder());
        pcs.push_back(std::move(pc));
    }
    return pcs;
}

core::FinishedTest finishedTest(const std::string& name)
{
    core::FinishedTest t = sampleTest(core::randomUuid(), name);
    t.finishedUtc = core::isoUtc(core::SystemUtcClock().unixMilliseconds());
    t.startedUtc = t.finishedUtc;
    return t;
}

bool eventually(const std::function<bool()>& condition, double seconds)
{
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void withoutRounds(const std::string& database)
{
    hall::PgConnection admin(cluster().admin(database));
    admin.exec("DROP TABLE quarvel_hall.live_progress, quarvel_hall.live_tests");
    admin.exec("DROP FUNCTION quarvel_hall.judge_live_start, quarvel_hall.judge_live_progress");
    admin.exec("DROP TRIGGER judge_result ON quarvel_hall.results");
    admin.exec("DROP FUNCTION quarvel_hall.judge_result");
    admin.exec("DROP INDEX quarvel_hall.results_by_seat_arrival, quarvel_hall.results_by_round");
    admin.exec("DROP FUNCTION quarvel_hall.round_sample_at_start");
    admin.exec("DROP TABLE quarvel_hall.round_progress, quarvel_hall.round_starts,"
               " quarvel_hall.round_roster, quarvel_hall.round_samples, quarvel_hall.rounds");
    admin.exec("DROP FUNCTION quarvel_hall.judge_start, quarvel_hall.stamp_progress,"
               " quarvel_hall.announce_round, quarvel_hall.announce_progress,"
               " quarvel_hall.seat_round_end, quarvel_hall.judge_progress");
    admin.exec("ALTER TABLE quarvel_hall.results DROP COLUMN round_id,"
               " DROP COLUMN start_lateness_ms");
    admin.exec("UPDATE quarvel_hall.schema_version SET version = 4");
}

std::string& boardProgramPath()
{
    static std::string path;
    return path;
}

long long count(const std::string& database, const std::string& sql)
{
    hall::PgConnection admin(cluster().admin(database));
    return std::stoll(admin.exec(sql).text(0, 0));
}

std::int64_t systemMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t serverNowMs(const std::string& database)
{
    return count(database, "SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint");
}

hall::PgConnection seatLogin(const HallPc& pc)
{
    return hall::PgConnection(pc.settings.server,
                              {{"user", pc.settings.seat}, {"passfile", pc.settings.passwordFile}});
}

std::string byteaLiteral(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = "\\x";
    for (const char byte : bytes) {
        hex += kDigits[static_cast<unsigned char>(byte) >> 4];
        hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    return hex;
}

std::string psqlProgram()
{
    const char* bin = std::getenv("QUARVEL_PG_BIN");
    return std::string(bin ? bin : "/usr/lib/postgresql/15/bin") + "/psql";
}

PsqlRun psqlAs(const HallPc& pc, const std::string& sql)
{
    const std::string command = "PGPASSFILE='" + pc.settings.passwordFile + "' '" + psqlProgram() +
                                "' -X -q -A -t -v ON_ERROR_STOP=1 -d \"" + pc.settings.server +
                                " user=" + pc.settings.seat + "\" -c \"" + sql + "\" 2>&1";
    PsqlRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    while (!run.output.empty() && run.output.back() == '\n')
        run.output.pop_back();
    return run;
}

} // namespace quarvel::testing
