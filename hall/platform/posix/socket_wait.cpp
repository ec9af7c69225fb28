// poll() on the socket; the wake is a pipe of the waiter's own, read empty after each wait.
#include "hall/socket_wait.h"

#include "hall/hall_error.h"

#include "core/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quarvel::hall {

int waitForSocket(int socket, bool orWritable, int timeoutMs)
{
    pollfd wait{socket, static_cast<short>(orWritable ? POLLIN | POLLOUT : POLLIN), 0};
    return ::poll(&wait, 1, timeoutMs);
}

struct SocketWake::Means
{
    core::FileDescriptor read;
    core::FileDescriptor write;
};

SocketWake::SocketWake() : m_means(new Means)
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        delete m_means;
        throw HallError("不能建立比赛轮次的等待管道");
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

SocketWake::Waited SocketWake::wait(int socket, int timeoutMs)
{
    pollfd fds[2] = {{m_means->read.get(), POLLIN, 0}, {socket, POLLIN, 0}};
    const int ready = ::poll(fds, socket >= 0 ? 2 : 1, timeoutMs);
    Waited waited;
    if (ready <= 0)
        return waited;
    waited.woken = fds[0].revents != 0;
    waited.socketReady = socket >= 0 && fds[1].revents != 0;
    if (waited.woken) {
        char bytes[64];
        while (::read(m_means->read.get(), bytes, sizeof bytes) > 0) {
        }
    }
    return waited;
}

} // namespace quarvel::hall
