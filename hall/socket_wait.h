// Waiting on the server's socket, and on a wake from another thread, as each system does it.
#pragma once

namespace quarvel::hall {

/**
 * Waits until libpq's `socket` can be read (or written too, with `orWritable`), at most
 * `timeoutMs`: above 0 when it can, 0 when the time ran out, below 0 when the wait failed.
 */
int waitForSocket(int socket, bool orWritable, int timeoutMs);

/**
 * A wake that any thread gives and one thread waits for, alone or beside the server's socket:
 * a thread asleep on the server is woken at once by news from the PC, not at its next poll.
 */
class SocketWake
{
public:
    /** Throws HallError when the system has no means for it left. */
    SocketWake();
    ~SocketWake();
    SocketWake(const SocketWake&) = delete;
    SocketWake& operator=(const SocketWake&) = delete;

    /** From any thread; wakes given before a wait are not lost, and several count as one. */
    void give();

    struct Waited
    {
        bool socketReady = false;
        bool woken = false;
    };
    /** Waits for a wake, or for `socket` (-1: none) to be readable, at most `timeoutMs`. */
    Waited wait(int socket, int timeoutMs);

private:
    struct Means; ///< the system's objects behind it
    Means* m_means;
};

} // namespace quarvel::hall
