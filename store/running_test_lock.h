// Which running test belongs to a live copy of the program.
#pragma once

#include <memory>
#include <string>

namespace quarvel::store {

/**
 * A running test held by this process: a file beside the history, locked for as long as the
 * process holds the test. The system lets go of the lock when the process ends, however it
 * ends, so a test whose lock can be taken has no live owner and may be taken up.
 */
class RunningTestLock
{
public:
    /**
     * Takes the test `id` of the history at `historyPath`; null when a live process holds it,
     * or when whether one does cannot be told (its lock file cannot be opened).
     */
    static std::unique_ptr<RunningTestLock> take(const std::string& historyPath,
                                                 const std::string& id);
    /** Lets go, removing the lock file. */
    ~RunningTestLock();
    RunningTestLock(const RunningTestLock&) = delete;
    RunningTestLock& operator=(const RunningTestLock&) = delete;

    const std::string& id() const { return m_id; }

    /** The lock file of test `id` beside the history at `historyPath`. */
    static std::string pathFor(const std::string& historyPath, const std::string& id);

private:
    struct Hold; ///< the locked file, as the system holds it
    RunningTestLock(std::string id, std::string path, std::unique_ptr<Hold> hold);

    std::string m_id;
    std::string m_path;
    std::unique_ptr<Hold> m_hold; ///< none: no lock file could be made (a folder no one may write)
};

} // namespace quarvel::store
