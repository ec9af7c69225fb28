// Waiting on the server's socket, and on a wake or a stop from another thread, as each system
// does it: the hall's threads sleep through this alone, so that one code sleeps on both.
#pragma once

namespace quarvel::hall {

/** What a wait on the server's socket waits for, as libpq asks it. */
enum class SocketNeed
{
    readable,
    writable,
    readableOrWritable
};

/**
 * Waits until libpq's `socket` can be read (or written too, with `orWritable`), at most
 * `timeoutMs`: above 0 when it can, 0 when the time ran out, below 0 when the wait failed.
 */
int waitForSocket(int socket, bool orWritable, int timeoutMs);

/**
 * A wake that any thread gives and one thread waits for, alone or beside the server's socket:
 * a thread asleep on the server is woken at once by news from the PC, not at its next poll.
 * Given for good, it is a stop: every wait from then on ends at once, so that a thread that
 * must be joined never sleeps on a server that does not answer.
 */
class SocketWake
{
public:
    /** How long a wake holds once given. */
    enum class Holds
    {
        untilWaited, ///< a wait that sees it takes it: news, told once
        forGood      ///< every wait sees it: a stop
    };

    /** Throws HallError when the system has no means for it left. */
    explicit SocketWake(Holds holds = Holds::untilWaited);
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
    /**
     * Waits for a wake, or for `socket` (-1: none) to be as `need` says, at most `timeoutMs`
     * (-1: as long as it takes). Neither flag set: the time ran out, or the wait failed.
     */
    Waited wait(int socket, int timeoutMs, SocketNeed need = SocketNeed::readable) const;

private:
    struct Means; ///< the system's objects behind it
    Means* m_means;
};

} // namespace quarvel::hall
