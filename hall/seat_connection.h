// A seat's own connection to the hall's server, as every part of a contest PC makes it.
#pragma once

#include "contest_settings.h"

#include <memory>

namespace quarvel::hall {

class PgConnection;

/** Throws HallError (Kind::Settings) when the PC's own files keep the seat from logging in. */
void requireSeatFiles(const ContestSettings& settings);

/**
 * Connects as the seat with its password file, with the hall's timeouts, and checks the
 * schema; throws HallError (Kind::Settings when the PC's own files are at fault).
 */
std::unique_ptr<PgConnection> connectSeat(const ContestSettings& settings);

/**
 * A server that takes a statement and does not answer within this is reported and its
 * connection dropped: a single statement takes milliseconds, even with a whole hall sending.
 */
inline constexpr int kSeatAnswerTimeoutMs = 5000;

} // namespace quarvel::hall
