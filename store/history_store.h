// The history of every finished test: a SQLite database beside the results file.
#pragma once

#include "core/finished_test.h"
#include "core/running_test.h"
#include "file_identity.h"
#include "history_schema.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarvel::store {

class Database;

/**
 * Appends each test in its own transaction (WAL, synchronous FULL), waiting up to five seconds
 * for another writer. A file that is no database, or another program's, is set aside under a
 * new name and a new history started; one from a newer version of this program is refused and
 * left as it is. The reads are in history_reader.h, the contest hall's marks in hall_outbox.h.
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
     * Makes one change on the open, current file, setting a damaged or foreign file aside
     * first; throws core::Exception as append() does. For the history's other writers.
     */
    void write(const std::function<void(Database&)>& change);

private:
    /** The connection of the last write, while the path still names the file it opened. */
    Database& connection();

    std::string m_path;
    int m_busyMs;
    // Kept open between writes: opening and closing a WAL file costs a checkpoint each time,
    // more than the once-a-second save of a running test itself.
    std::unique_ptr<Database> m_open;
    std::optional<FileIdentity> m_openFile; ///< the file m_open was opened on
};

} // namespace quarvel::store
