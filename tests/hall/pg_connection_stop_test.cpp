// A connection with a stop, against a server that takes the connection and never answers (a
// socket that listens and says nothing): the stop ends the wait, not the connect's timeout.
#include "hall/hall_error.h"
#include "hall/pg_connection.h"

#include "core/file_descriptor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

using namespace quarvel;

namespace {

/** A listening socket on the loopback address that accepts and never says a word. */
class SilentServer
{
public:
    SilentServer()
    {
        m_listening.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listening.get() < 0 ||
            ::bind(m_listening.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listening.get(), 4) != 0 ||
            ::getsockname(m_listening.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback socket");
        m_port = ntohs(address.sin_port);
    }
    std::string conninfo() const
    {
        return "host=127.0.0.1 port=" + std::to_string(m_port) +
               " dbname=hall user=organiser sslmode=disable gssencmode=disable";
    }
    /** Waits for a connection (a minute at most) and keeps it open, unanswered. */
    bool takeOne()
    {
        pollfd listening{m_listening.get(), POLLIN, 0};
        if (::poll(&listening, 1, 60'000) != 1)
            return false;
        m_taken.reset(::accept(m_listening.get(), nullptr, nullptr));
        return m_taken.get() >= 0;
    }

private:
    core::FileDescriptor m_listening;
    core::FileDescriptor m_taken;
    int m_port = 0;
};

TEST(PgConnectionStop, AConnectWaitingForAServerThatSaysNothingGivesUpOnItsStop)
{
    SilentServer server;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    core::FileDescriptor stopRead(fds[0]);
    core::FileDescriptor stopWrite(fds[1]);

    std::string failure;
    std::thread connecting([&] {
        try {
            hall::PgConnection connection(server.conninfo(), {}, {{"connect_timeout", "600"}},
                                          "组织者", stopRead.get());
        } catch (const hall::HallError& error) {
            failure = error.what();
        }
    });
    const bool taken = server.takeOne(); // the connect is at the server, waiting for its answer
    const char byte = 1;
    ASSERT_EQ(::write(stopWrite.get(), &byte, 1), 1);
    connecting.join(); // well before the connect's ten minutes
    EXPECT_TRUE(taken);
    EXPECT_NE(failure.find("已停止"), std::string::npos) << failure;
}

} // namespace
