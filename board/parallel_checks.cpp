// A replay is most of a line's cost (a ten-minute test's log is 14 KB of changes), so the
// checks run beside the reading; a batch at a time, as one line is too little work to hand
// over and lock for.
#include "parallel_checks.h"

#include <algorithm>
#include <utility>

namespace quarvel::board {

ParallelChecks::ParallelChecks(Check check, std::vector<BoardRow>& into, unsigned threads)
    : m_check(std::move(check)), m_into(into)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Two batches a thread keep every thread busy while the reader fills the next.
    m_mostInHand = threads > 1 ? 2 * threads : 0;
    if (threads > 1)
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
}

ParallelChecks::~ParallelChecks()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_toCheck.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ParallelChecks::add(BoardRow&& line)
{
    if (m_threads.empty()) {
        m_check(line);
        m_into.push_back(std::move(line));
        return;
    }
    if (!m_filling) {
        m_filling = std::make_unique<Batch>();
        m_filling->lines.reserve(kBatchLines);
    }
    m_filling->lines.push_back(std::move(line));
    if (m_filling->lines.size() == kBatchLines)
        submit();
}

void ParallelChecks::finish()
{
    if (m_threads.empty())
        return;
    if (m_filling)
        submit();
    std::unique_lock lock(m_mutex);
    takeChecked(lock, 0);
}

void ParallelChecks::submit()
{
    std::shared_ptr<Batch> batch(std::move(m_filling));
    std::unique_lock lock(m_mutex);
    m_inHand.push_back(batch);
    m_waiting.push_back(std::move(batch));
    m_toCheck.notify_one();
    takeChecked(lock, m_mostInHand);
}

void ParallelChecks::takeChecked(std::unique_lock<std::mutex>& lock, std::size_t keepInHand)
{
    for (;;) {
        while (!m_inHand.empty() && m_inHand.front()->done) {
            const std::shared_ptr<Batch> batch = std::move(m_inHand.front());
            m_inHand.pop_front();
            if (batch->failure) {
                // The lines after a failed check are no whole source: none of them is taken.
                for (const std::shared_ptr<Batch>& waiting : m_waiting)
                    waiting->lines.clear();
                m_waiting.clear();
                std::rethrow_exception(batch->failure);
            }
            lock.unlock();
            for (BoardRow& line : batch->lines)
                m_into.push_back(std::move(line));
            lock.lock();
        }
        if (m_inHand.size() <= keepInHand)
            return;
        m_checked.wait(lock, [&] { return m_inHand.front()->done; });
    }
}

void ParallelChecks::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_toCheck.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        const std::shared_ptr<Batch> batch = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        try {
            for (BoardRow& line : batch->lines)
                m_check(line);
        } catch (...) {
            batch->failure = std::current_exception();
        }
        lock.lock();
        batch->done = true;
        m_checked.notify_one();
    }
}

} // namespace quarvel::board
