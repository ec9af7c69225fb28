// How far a long piece of work beside the window has got, and the window's wish to stop it.
#pragma once

#include <atomic>
#include <cstddef>

namespace quarvel::board {

/** Thrown by work whose stop was asked for; what it was writing is thrown away. */
struct WorkStopped
{
};

/** Shared by the worker, which counts, and the window, which shows the count and may stop. */
struct WorkProgress
{
    std::atomic<std::size_t> done = 0;
    std::atomic<std::size_t> total = 0;
    std::atomic<bool> stop = false;

    /** Notes `count` units done; throws WorkStopped when the stop was asked for. */
    void reached(std::size_t count)
    {
        done.store(count, std::memory_order_relaxed);
        if (stop.load(std::memory_order_relaxed))
            throw WorkStopped{};
    }
};

/** For work that may go without progress: reached() on a progress that may be absent. */
inline void reached(WorkProgress* progress, std::size_t count)
{
    if (progress)
        progress->reached(count);
}

} // namespace quarvel::board
