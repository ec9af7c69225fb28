// A round as the server's rows give it, read the same way on the organiser's side and a seat's.
#pragma once

#include "contest_round.h"
#include "pg_connection.h"

#include <cstdint>
#include <string>

namespace quarvel::hall {

/** The columns of quarvel_hall.rounds (as `r`) that roundAt() reads, in its order. */
extern const char* const kRoundColumns;
/**
 * The same columns as a seat may read them: the sample's name and digest, which would name the
 * text before its start, come empty.
 */
extern const char* const kSeatRoundColumns;
inline constexpr int kRoundColumnCount = 8;

/** The round in the row's first kRoundColumnCount fields from `column`; throws HallError. */
ContestRound roundAt(const PgResult& result, int row, int column = 0);

/** A whole number the server sent; throws HallError naming `what` when it is none. */
std::int64_t integerOf(const std::string& text, const char* what);

/** Whether the text is a UUID in lower-case text form, as the server writes one. */
bool isRoundId(const std::string& text);

/** The SQL for a time of milliseconds since 1970 given as parameter $n. */
std::string timeOfParameter(int n);

/** The SQL of a time column in milliseconds since 1970. */
std::string millisecondsOf(const std::string& column);

} // namespace quarvel::hall
