// The board's live view of a hall: every row as it arrives, told by the server (LISTEN).
#pragma once

#include "hall_rows.h"
#include "socket_wait.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::hall {

/** What has changed since the last delivery. */
struct HallUpdate
{
    std::vector<HallRow> rows;            ///< new rows, in the order they arrived
    std::vector<std::string> silentSeats; ///< every seat that has sent nothing yet
    std::vector<std::string> notes;       ///< rows that could not be read, with the reason
    std::string problem;                  ///< why the server cannot be read now; empty if it can
    std::size_t fetched = 0;              ///< rows the server sent for it, read or not
};

/** Every row of the hall and its silent seats, read once; throws HallError. */
HallUpdate readHallOnce(const std::string& conninfo);

/**
 * Reads the hall on a thread of its own: all rows at first, then each new one within a
 * moment of its arrival, reconnecting after a failure. `deliver` runs on that thread. Going,
 * it wakes the thread at once and waits for it.
 */
class HallListener
{
public:
    using Delivery = std::function<void(HallUpdate)>;

    HallListener(std::string conninfo, Delivery deliver);
    ~HallListener();
    HallListener(const HallListener&) = delete;
    HallListener& operator=(const HallListener&) = delete;

    /** The reads of the server made so far: at most one a second, whatever the notices. */
    long reads() const { return m_reads.load(std::memory_order_relaxed); }

private:
    void run();
    /** Sleeps up to `milliseconds`, woken by a stop; false when the listener is stopping. */
    bool rest(int milliseconds);

    std::string m_conninfo;
    Delivery m_deliver;
    std::atomic<bool> m_stopping{false};
    /** Given once, by the stop: the thread sleeps on it beside the server's socket. */
    SocketWake m_stop{SocketWake::Holds::forGood};
    std::atomic<long> m_reads{0};
    std::thread m_thread;
};

} // namespace quarvel::hall
