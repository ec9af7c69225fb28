// The history's tests as they stand towards a contest server: waiting, taken, refused, kept home.
#pragma once

#include "core/finished_test.h"
#include "history_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::store {

/** How the tests of a history stand towards a contest server. */
struct HallOutbox
{
    std::int64_t waiting = 0; ///< finished at or after the contest's start, not yet taken
    std::int64_t refused = 0; ///< refused by the server for what they hold, set aside
    std::string lastRefusal;  ///< the server's reason for the latest of those
    std::int64_t older = 0;   ///< finished before the contest's start, kept at home
};

/**
 * Up to `limit` tests of the file that no contest server has taken yet, finished at or after
 * `sinceUtc` (ISO 8601), oldest first; none where there is no file.
 */
std::vector<core::FinishedTest> unsentTests(const std::string& path, const std::string& sinceUtc,
                                            int limit);
/** How many tests unsentTests() would give without a limit. */
std::int64_t unsentCount(const std::string& path, const std::string& sinceUtc);
/** What waits for the contest server, what it refused, and what stays home as older. */
HallOutbox hallOutbox(const std::string& path, const std::string& sinceUtc);

/** Sets a test aside that the contest server refused for what it holds. */
void markRefused(HistoryStore& history, const std::string& id, const std::string& refusedUtc,
                 const std::string& reason);
/** Notes the tests as taken by the contest server, all in one transaction. */
void markSent(HistoryStore& history, const std::vector<std::string>& ids,
              const std::string& sentUtc);

} // namespace quarvel::store
