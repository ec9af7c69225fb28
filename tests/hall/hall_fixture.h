// What the hall's tests against the real server share: the server, seats with their program
// folders, histories with tests in them, and waiting for what happens on other threads.
#pragma once

#include "core/finished_test.h"
#include "hall/contest_settings.h"
#include "hall/hall_setup.h"
#include "hall/pg_connection.h"
#include "tests/hall/pg_cluster.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarvel::testing {

/** The one server of the test program, started before the first test. */
PgCluster& cluster();

/** A fresh database with the hall set up in it, for one test. */
std::string freshHallDatabase();

/** A PC of the hall: a program folder with its Contest.ini and password file. */
struct HallPc
{
    TempFolder folder;
    hall::ContestSettings settings;
    std::string history() const { return folder.path("History.db"); }
};

/** Sets up the seats in `database` and gives each its program folder. */
std::vector<std::unique_ptr<HallPc>> hallPcs(const std::string& database,
                                             const std::vector<std::string>& seats);

/** A finished test with a new id, finished now. */
core::FinishedTest finishedTest(const std::string& name);

/** Waits up to `seconds` for the condition; whether it came. */
bool eventually(const std::function<bool()>& condition, double seconds = 20);

/**
 * Takes the hall in `database` back to what version 4 left (no rounds), so that a test of an
 * older hall's migration starts from what that hall really had.
 */
void withoutRounds(const std::string& database);

/** quarvel-board's path, when the test program was given it; empty when not. */
std::string& boardProgramPath();

/** One number the superuser reads from `database`. */
long long count(const std::string& database, const std::string& sql);

/** This machine's clock, in milliseconds since 1970, to set beside the server's. */
std::int64_t systemMs();

/** The server's clock, in milliseconds since 1970: what a round's start is measured by. */
std::int64_t serverNowMs(const std::string& database);

/** A connection as the PC's seat, with the password file its Contest.ini names. */
hall::PgConnection seatLogin(const HallPc& pc);

/** What a psql run printed, and how it ended. */
struct PsqlRun
{
    int exitCode = -1;
    std::string output; ///< stdout and stderr
};

std::string psqlProgram();

/**
 * The statements through psql as the seat, with nothing but its Contest.ini's server and file:
 * what anyone who can read a PC's files can do.
 */
PsqlRun psqlAs(const HallPc& pc, const std::string& sql);

/**
 * The bytes in bytea's hex form, written here rather than taken from the program, for the
 * server and psql to compare with what they hold.
 */
std::string byteaLiteral(const std::string& bytes);

} // namespace quarvel::testing
