// A history made large fast: its one test copied in SQL, every column the history has.
#pragma once

#include <sqlite3.h>

#include <string>

namespace quarvel::bench {

/**
 * Copies the test "seed" of the history open in `db` until the history holds `count` tests:
 * each copy has an id, a name, a sample, a score and a host of its own, and every other field
 * the seed's. Throws std::runtime_error with SQLite's message when the copy fails, so that a
 * benchmark never measures a history smaller than it says.
 */
void copySeedTest(sqlite3* db, long count);

/**
 * The same from the tests "seed-0" … "seed-<seeds - 1>", taken in turn, each copy keeping its
 * seed's figures and log: the copies of tests with logs still verify.
 */
void copySeedTests(sqlite3* db, long count, int seeds);

/**
 * The statement copySeedTest runs (`seeds` 0) or copySeedTests: the columns are those of the
 * finished test's field table.
 */
std::string seedCopyStatement(int seeds = 0);

} // namespace quarvel::bench
