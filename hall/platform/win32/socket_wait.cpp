// WSAPoll on the socket; the wake is an event, waited for beside the socket's own event
// (WSAEventSelect), since Windows polls sockets only and a pipe is no socket.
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

} // namespace

int waitForSocket(int socket, bool orWritable, int timeoutMs)
{
    WSAPOLLFD wait{};
    wait.fd = systemSocket(socket);
    wait.events = static_cast<SHORT>(orWritable ? POLLRDNORM | POLLWRNORM : POLLRDNORM);
    return ::WSAPoll(&wait, 1, timeoutMs);
}

struct SocketWake::Means
{
    HANDLE wake = nullptr; ///< auto-reset: a wait that sees it takes it
};

SocketWake::SocketWake() : m_means(new Means)
{
    m_means->wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_means->wake == nullptr) {
        delete m_means;
        throw HallError("不能建立比赛轮次的等待事件");
    }
}

SocketWake::~SocketWake()
{
    ::CloseHandle(m_means->wake);
    delete m_means;
}

void SocketWake::give()
{
    ::SetEvent(m_means->wake);
}

SocketWake::Waited SocketWake::wait(int socket, int timeoutMs)
{
    Waited waited;
    HANDLE handles[2] = {m_means->wake, nullptr};
    DWORD count = 1;
    WSAEVENT readable = WSA_INVALID_EVENT;
    const SOCKET server = systemSocket(socket);
    if (server != INVALID_SOCKET) {
        // Data already there when the event is chosen signals it at once, as poll() would.
        readable = ::WSACreateEvent();
        if (readable != WSA_INVALID_EVENT &&
            ::WSAEventSelect(server, readable, FD_READ | FD_CLOSE) == 0)
            handles[count++] = readable;
    }
    const DWORD ended =
        ::WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(timeoutMs));
    waited.woken =
        ended == WAIT_OBJECT_0 || ::WaitForSingleObject(m_means->wake, 0) == WAIT_OBJECT_0;
    if (count == 2) {
        waited.socketReady =
            ended == WAIT_OBJECT_0 + 1 || ::WaitForSingleObject(readable, 0) == WAIT_OBJECT_0;
        // The socket stays non-blocking, as libpq keeps it anyway.
        ::WSAEventSelect(server, nullptr, 0);
    }
    if (readable != WSA_INVALID_EVENT)
        ::WSACloseEvent(readable);
    return waited;
}

} // namespace quarvel::hall
