// poll() on the socket; the wake is a pipe of the waiter's own, read empty after each wait
// unless it is a stop, which stays readable for every wait after it.
#include "hall/socket_wait.h"

#include "hall/hall_error.h"

#include "core/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quarvel::hall {

namespace {

short pollEvents(SocketNeed need)
{
    switch (need) {
    case SocketNeed::readable:
        return POLLIN;
    case SocketNeed::writable:
        return POLLOUT;
    case SocketNeed::readableOrWritable:
        break;
    }
    return POLLIN | POLLOUT;
}

} // namespace

int waitForSocket(int socket, bool orWritable, int timeoutMs)
{
    pollfd wait{socket,
                pollEvents(orWritable ? SocketNeed::readableOrWritable : SocketNeed::readable), 0};
    return ::poll(&wait, 1, timeoutMs);
}

struct SocketWake::Means
{
    explicit Means(Holds given) : holds(given) {}
    Holds holds;
    core::FileDescriptor read;
    core::FileDescriptor write;
};

SocketWake::SocketWake(Holds holds) : m_means(new Means(holds))
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        delete m_means;
        throw HallError("不能建立比赛服务器的等待管道");
    }
    m_means->read.reset(fds[0]);
    m_means->write.reset(fds[1]);
}

SocketWake::~SocketWake()
{
    delete m_means;
}

void SocketWake::give()
{
    const char byte = 1;
    // A full pipe has wakes enough waiting already.
    [[maybe_unused]] const ssize_t written = ::write(m_means->write.get(), &byte, 1);
}

SocketWake::Waited SocketWake::wait(int socket, int timeoutMs, SocketNeed need) const
{
    pollfd fds[2] = {{m_means->read.get(), POLLIN, 0}, {socket, pollEvents(need), 0}};
    const int ready = ::poll(fds, socket >= 0 ? 2 : 1, timeoutMs);
    Waited waited;
    if (ready <= 0)
        return waited;
    waited.woken = fds[0].revents != 0;
    // An error or a hang-up is news for libpq too: its next call reads what became of it.
    waited.socketReady = socket >= 0 && fds[1].revents != 0;
    if (waited.woken && m_means->holds == Holds::untilWaited) {
        char bytes[64];
        while (::read(m_means->read.get(), bytes, sizeof bytes) > 0) {
        }
    }
    return waited;
}

} // namespace quarvel::hall
