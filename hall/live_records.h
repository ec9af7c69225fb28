// What the server heard of the hall's results while they were typed, read beside the results.
#pragma once

#include "hall_rows.h"

#include <string>
#include <vector>

namespace quarvel::hall {

class PgConnection;

/**
 * Gives each of `rows` whose test the server heard start its live record (core::LiveRecord);
 * `seats` holds each row's seat as the server sent it. A field that makes no sense leaves the
 * row without one: never witnessed. Throws HallError when the server cannot be read.
 */
void readLiveRecords(PgConnection& connection, std::vector<HallRow>& rows,
                     const std::vector<std::string>& seats);

} // namespace quarvel::hall
