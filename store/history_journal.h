// The running test saved beside the history every second, by a thread of its own.
#pragma once

#include "core/running_test.h"
#include "history_store.h"
#include "running_test_lock.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quarvel::store {

/**
 * Takes each save at once and writes it on its own thread, so that a slow disk never holds up
 * the window; a save that comes while one is written replaces the one waiting. A failed write
 * is kept and reported by the next flush().
 */
class HistoryJournal : public core::TestJournal
{
public:
    explicit HistoryJournal(std::string path);
    ~HistoryJournal() override;
    HistoryJournal(const HistoryJournal&) = delete;
    HistoryJournal& operator=(const HistoryJournal&) = delete;

    void save(const core::RunningTest& test) override;
    void flush() override;
    std::optional<core::RunningTest> unfinished() override;
    void release() override;

private:
    void writeSaves();

    std::string m_path;
    /** Opened by the writer at its first save: a start that offers no test needs neither. */
    std::optional<HistoryStore> m_store;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<core::RunningTest> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    std::optional<core::AnsiString> m_failure;
    std::thread m_writer; ///< started by the first save
    /** The running test this process holds; on the window's thread only. */
    std::unique_ptr<RunningTestLock> m_held;
};

} // namespace quarvel::store
