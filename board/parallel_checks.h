// Lines checked on a few threads of their own while the reader reads on.
#pragma once

#include "board_row.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel::board {

/**
 * Takes the lines a reader makes, each with its log, and checks them a batch at a time on its
 * own threads, while the reader reads the next: the lines come out into `into` in the order
 * they were added, checked and without their logs. Only a few batches are ever in hand, so
 * that a history's logs are never all in memory however many it holds. The threads are the
 * object's: stopped and joined when it goes, checked or not.
 */
class ParallelChecks
{
public:
    using Check = std::function<void(BoardRow&)>;

    /** `threads` 0: as many as the machine has cores; 1 checks each line as it is added. */
    ParallelChecks(Check check, std::vector<BoardRow>& into, unsigned threads = 0);
    ~ParallelChecks();
    ParallelChecks(const ParallelChecks&) = delete;
    ParallelChecks& operator=(const ParallelChecks&) = delete;

    /** Hands the line over; may wait for a batch to be checked, and rethrows a check's error. */
    void add(BoardRow&& line);
    /** Waits until every line added is checked and in `into`; rethrows a check's error. */
    void finish();

    /** The number of lines a batch holds. */
    static constexpr std::size_t kBatchLines = 64;

private:
    struct Batch
    {
        std::vector<BoardRow> lines;
        bool done = false;
        std::exception_ptr failure;
    };

    void work();
    void submit();
    /** Moves the checked batches at the front into `into`, waiting until `keepInHand` are left. */
    void takeChecked(std::unique_lock<std::mutex>& lock, std::size_t keepInHand);

    Check m_check;
    std::vector<BoardRow>& m_into;
    std::unique_ptr<Batch> m_filling;
    std::mutex m_mutex;
    std::condition_variable m_toCheck;
    std::condition_variable m_checked;
    std::deque<std::shared_ptr<Batch>> m_inHand;  ///< in the order added
    std::deque<std::shared_ptr<Batch>> m_waiting; ///< not yet taken by a thread
    bool m_stopping = false;
    std::size_t m_mostInHand;
    std::vector<std::thread> m_threads;
};

} // namespace quarvel::board
