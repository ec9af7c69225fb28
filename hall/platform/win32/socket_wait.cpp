// WSAPoll on the socket; the wake is an event, waited for beside the socket's own event
// (WSAEventSelect), since Windows polls sockets only and a pipe is no socket. A stop is an
// event that stays set.
#include "hall/socket_wait.h"

#include "hall/hall_error.h"

#include <winsock2.h>

#include <windows.h>

namespace quarvel::hall {

namespace {

SOCKET systemSocket(int socket)
{
    // libpq hands Windows' socket over as an int, -1 for none.
    return socket < 0 ? INVALID_SOCKET : static_cast<SOCKET>(static_cast<unsigned int>(socket));
}

SHORT pollEvents(SocketNeed need)
{
    switch (need) {
    case SocketNeed::readable:
        return POLLRDNORM;
    case SocketNeed::writable:
        return POLLWRNORM;
    case SocketNeed::readableOrWritable:
        break;
    }
    return POLLRDNORM | POLLWRNORM;
}

/**
 * The socket's events that signal its event. A connect's end is told as FD_CONNECT, its
 * failure too, which WSAPoll on older Windows never reports.
 */
long networkEvents(SocketNeed need)
{
    const long readable = FD_READ | FD_CLOSE;
    const long writable = FD_WRITE | FD_CONNECT | FD_CLOSE;
    switch (need) {
    case SocketNeed::readable:
        return readable;
    case SocketNeed::writable:
        return writable;
    case SocketNeed::readableOrWritable:
        break;
    }
    return readable | writable;
}

bool isSet(HANDLE event)
{
    return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

} // namespace

int waitForSocket(int socket, bool orWritable, int timeoutMs)
{
    WSAPOLLFD wait{};
    wait.fd = systemSocket(socket);
    wait.events = pollEvents(orWritable ? SocketNeed::readableOrWritable : SocketNeed::readable);
    return ::WSAPoll(&wait, 1, timeoutMs);
}

struct SocketWake::Means
{
    HANDLE wake = nullptr;      ///< auto-reset for news (a wait that sees it takes it)
    HANDLE readiness = nullptr; ///< the socket's, manual-reset as WSAEventSelect wants it
};

SocketWake::SocketWake(Holds holds) : m_means(new Means)
{
    m_means->wake = ::CreateEventW(nullptr, holds == Holds::forGood, FALSE, nullptr);
    m_means->readiness = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_means->wake == nullptr || m_means->readiness == nullptr) {
        if (m_means->wake != nullptr)
            ::CloseHandle(m_means->wake);
        if (m_means->readiness != nullptr)
            ::CloseHandle(m_means->readiness);
        delete m_means;
        throw HallError("不能建立比赛服务器的等待事件");
    }
}

SocketWake::~SocketWake()
{
    ::CloseHandle(m_means->wake);
    ::CloseHandle(m_means->readiness);
    delete m_means;
}

void SocketWake::give()
{
    ::SetEvent(m_means->wake);
}

SocketWake::Waited SocketWake::wait(int socket, int timeoutMs, SocketNeed need) const
{
    Waited waited;
    const SOCKET server = systemSocket(socket);
    HANDLE handles[2] = {m_means->wake, m_means->readiness};
    DWORD count = 1;
    if (server != INVALID_SOCKET) {
        ::ResetEvent(m_means->readiness);
        // Chosen first, then the socket's state asked: a change after the choice signals the
        // event, one before it shows in the poll. FD_WRITE is signalled on a change only, so a
        // socket writable all along is seen by the poll alone.
        if (::WSAEventSelect(server, m_means->readiness, networkEvents(need)) != 0) {
            // A socket Windows will not watch is a broken one: libpq's next call says why.
            waited.socketReady = true;
            waited.woken = isSet(m_means->wake);
            return waited;
        }
        count = 2;
        WSAPOLLFD now{};
        now.fd = server;
        now.events = pollEvents(need);
        waited.socketReady = ::WSAPoll(&now, 1, 0) > 0;
    }
    const DWORD ended =
        waited.socketReady
            ? WAIT_TIMEOUT
            : ::WaitForMultipleObjects(count, handles, FALSE,
                                       timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
    waited.woken = ended == WAIT_OBJECT_0 || isSet(m_means->wake);
    if (count == 2) {
        waited.socketReady =
            waited.socketReady || ended == WAIT_OBJECT_0 + 1 || isSet(m_means->readiness);
        // The socket stays non-blocking, as libpq keeps it anyway.
        ::WSAEventSelect(server, nullptr, 0);
    }
    return waited;
}

} // namespace quarvel::hall
