// The history of every finished test: a SQLite database beside the results file.
#pragma once

#include "core/finished_test.h"
#include "core/running_test.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <string>
#include <vector>

namespace quarvel::store {

class Database;

/** The schema this program writes and reads; an older file is migrated forward on open. */
constexpr int kHistoryVersion = 5;

/** How the tests of a history stand towards a contest server. */
struct HallOutbox
{
    std::int64_t waiting = 0; ///< finished at or after the contest's start, not yet taken
    std::int64_t refused = 0; ///< refused by the server for what they hold, set aside
    std::string lastRefusal;  ///< the server's reason for the latest of those
    std::int64_t older = 0;   ///< finished before the contest's start, kept at home
};

/**
 * Appends each test in its own transaction (WAL, synchronous FULL), waiting up to five seconds
 * for another writer. A file that is no database, or another program's, is set aside under a
 * new name and a new history started; one from a newer version of this program is refused and
 * left as it is.
 */
class HistoryStore : public core::TestHistory
{
public:
    /** `busyMs`: how long a write waits for another writer before it gives up. */
    explicit HistoryStore(std::string path, int busyMs = 5000);
    ~HistoryStore() override;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /**
     * Stores the test. Throws core::Exception when it cannot, and also after storing it in a
     * new history when the old file had to be set aside, so that the organiser hears of it.
     */
    void append(const core::FinishedTest& test) override;

    /** Saves the running test in its one transaction, replacing its previous save. */
    void saveRunning(const core::RunningTest& test);
    /**
     * The latest running test of the file that never ended and that `claim` takes (every one
     * when no claim is given); none where there is no file.
     */
    static std::optional<core::RunningTest>
    unfinished(const std::string& path,
               const std::function<bool(const std::string& id)>& claim = {});

    /** How much of each test read() takes. */
    enum class Detail
    {
        Full,
        /** What a results board shows: no curve (most of a file's bytes), digest or host. */
        Summary
    };

    /** Every test of a history file, oldest first; throws core::Exception when it cannot read. */
    static std::vector<core::FinishedTest> read(const std::string& path,
                                                Detail detail = Detail::Full);
    /**
     * The same, one test at a time, for a reader that keeps them in a form of its own: `expect`
     * first hears how many tests follow, then `take` gets each, oldest first.
     */
    static void forEach(const std::string& path, Detail detail,
                        const std::function<void(std::size_t count)>& expect,
                        const std::function<void(core::FinishedTest&& test)>& take);

    /**
     * Up to `limit` tests of the file that no contest server has taken yet, finished at or
     * after `sinceUtc` (ISO 8601), oldest first; none where there is no file.
     */
    static std::vector<core::FinishedTest> unsent(const std::string& path,
                                                  const std::string& sinceUtc, int limit);
    /** How many tests unsent() would give without a limit. */
    static std::int64_t unsentCount(const std::string& path, const std::string& sinceUtc);
    /** What waits for the contest server, what it refused, and what stays home as older. */
    static HallOutbox outbox(const std::string& path, const std::string& sinceUtc);
    /** Sets a test aside that the contest server refused for what it holds. */
    void markRefused(const std::string& id, const std::string& refusedUtc,
                     const std::string& reason);
    /** Notes the tests as taken by the contest server, all in one transaction. */
    void markSent(const std::vector<std::string>& ids, const std::string& sentUtc);

    /** The ten-second curve of one test; empty when the file has no such test. */
    static std::vector<std::int64_t> curveOf(const std::string& path, const std::string& id);

private:
    /** Opens the file for one change, setting a damaged or foreign file aside first. */
    void write(const std::function<void(Database&)>& change);
    /** The connection of the last write, while the path still names the file it opened. */
    Database& connection();

    std::string m_path;
    int m_busyMs;
    // Kept open between writes: opening and closing a WAL file costs a checkpoint each time,
    // more than the once-a-second save of a running test itself.
    std::unique_ptr<Database> m_open;
    std::uint64_t m_openDevice = 0;
    std::uint64_t m_openInode = 0;
};

} // namespace quarvel::store
