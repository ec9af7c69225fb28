// One waiting save at most: the writer always writes the newest state.
#include "history_journal.h"

#include "core/errors.h"
#include "history_reader.h"

namespace quarvel::store {

HistoryJournal::HistoryJournal(std::string path) : m_path(std::move(path)) {}

HistoryJournal::~HistoryJournal()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable())
        m_writer.join(); // a save taken is written before the program ends
}

void HistoryJournal::save(const core::RunningTest& test)
{
    // A test begun here is held from its first save, so that no other copy takes it up.
    if (!m_held || m_held->id() != test.id)
        m_held = RunningTestLock::take(m_path, test.id);
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = test;
    }
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writeSaves(); });
    m_changed.notify_all();
}

void HistoryJournal::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_writing; });
    if (m_failure) {
        const core::AnsiString failure = *m_failure;
        m_failure.reset();
        throw core::Exception(failure);
    }
}

std::optional<core::RunningTest> HistoryJournal::unfinished()
{
    flush();
    return unfinishedTest(m_path, [this](const std::string& id) {
        std::unique_ptr<RunningTestLock> lock = RunningTestLock::take(m_path, id);
        if (!lock)
            return false; // another copy runs it now
        m_held = std::move(lock);
        return true;
    });
}

void HistoryJournal::release()
{
    m_held.reset();
}

void HistoryJournal::writeSaves()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting)
            return; // stopping, nothing left to write
        core::RunningTest test = std::move(*m_waiting);
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        std::optional<core::AnsiString> failure;
        try {
            if (!m_store)
                m_store.emplace(m_path);
            m_store->saveRunning(test);
        } catch (const core::Exception& error) {
            failure = error.message();
        }
        lock.lock();
        m_writing = false;
        if (failure && !m_failure)
            m_failure = failure; // the first of a run of failures is the one to tell
        m_changed.notify_all();
    }
}

} // namespace quarvel::store
