// The schema step by which the server watches every test of a hall's PC as it is typed, not
// only a round's: the test's start on the server's clock and its text's growth as the server
// heard it, so that a board can tell a result the server saw typed from one it only received.
#pragma once

#include <chrono>
#include <string>

namespace quarvel::hall {

/**
 * The migration from version 7 to 8: each seat's live tests (one start a test, stamped by the
 * server) and their progress, heard only from a seat that started the test, within its time
 * and no faster than a typist's text grows, each report stamped by the server.
 */
std::string liveWitnessMigration();

/** How often a PC tells the server how far its running test has come. */
inline constexpr std::chrono::milliseconds kLiveProgressPeriod{5000};
/** The live reports a seat may send in an hour, by the server's clock; more are refused. */
inline constexpr int kSeatLiveReportsAnHour = 3600;

} // namespace quarvel::hall
