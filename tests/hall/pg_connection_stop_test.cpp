// A connection with a stop, against a server that takes the connection and never answers (a
// socket that listens and says nothing): the stop ends the wait, not the connect's timeout.
// The same on Linux and on Windows (the hall's Windows tests take this file too).
#include "hall/hall_error.h"
#include "hall/pg_connection.h"
#include "hall/socket_wait.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>
#include <string>
#include <thread>

using namespace quarvel;

namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
const NativeSocket kNoSocket = INVALID_SOCKET;
void closeSocket(NativeSocket socket)
{
    ::closesocket(socket);
}
using AddressLength = int;
#else
using NativeSocket = int;
const NativeSocket kNoSocket = -1;
void closeSocket(NativeSocket socket)
{
    ::close(socket);
}
using AddressLength = socklen_t;
#endif

/** A socket of the test's own, closed when it goes. */
class OwnedSocket
{
public:
    explicit OwnedSocket(NativeSocket socket = kNoSocket) : m_socket(socket) {}
    ~OwnedSocket() { reset(); }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    NativeSocket get() const { return m_socket; }
    void reset(NativeSocket socket = kNoSocket)
    {
        if (m_socket != kNoSocket)
            closeSocket(m_socket);
        m_socket = socket;
    }

private:
    NativeSocket m_socket;
};

#ifdef _WIN32
/** Windows' sockets, for the test's own before libpq starts them for its connection. */
struct SocketsStarted
{
    SocketsStarted()
    {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("no Windows sockets");
    }
    ~SocketsStarted() { ::WSACleanup(); }
};
#else
struct SocketsStarted
{
};
#endif

/** A listening socket on the loopback address that accepts and never says a word. */
class SilentServer
{
public:
    SilentServer()
    {
        m_listening.reset(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        AddressLength length = sizeof address;
        if (m_listening.get() == kNoSocket ||
            ::bind(m_listening.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listening.get(), 4) != 0 ||
            ::getsockname(m_listening.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback socket");
        m_port = ntohs(address.sin_port);
    }
    std::string conninfo(const std::string& sslmode) const
    {
        return "host=127.0.0.1 port=" + std::to_string(m_port) +
               " dbname=hall user=organiser gssencmode=disable sslmode=" + sslmode;
    }
    /** Waits for a connection (a minute at most) and keeps it open, unanswered. */
    bool takeOne()
    {
        if (hall::waitForSocket(static_cast<int>(m_listening.get()), false, 60'000) != 1)
            return false;
        m_taken.reset(::accept(m_listening.get(), nullptr, nullptr));
        return m_taken.get() != kNoSocket;
    }

private:
    SocketsStarted m_started;
    OwnedSocket m_listening;
    OwnedSocket m_taken;
    int m_port = 0;
};

// Without TLS the connect waits for the answer to its login; with it, for the answer to its
// asking for TLS, before any login.
class PgConnectionStop : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PgConnectionStop, AConnectWaitingForAServerThatSaysNothingGivesUpOnItsStop)
{
    SilentServer server;
    hall::SocketWake stop(hall::SocketWake::Holds::forGood);

    std::string failure;
    std::thread connecting([&] {
        try {
            hall::PgConnection connection(server.conninfo(GetParam()), {},
                                          {{"connect_timeout", "600"}}, "组织者", &stop);
        } catch (const hall::HallError& error) {
            failure = error.what();
        }
    });
    const bool taken = server.takeOne(); // the connect is at the server, waiting for its answer
    stop.give();
    connecting.join(); // well before the connect's ten minutes
    EXPECT_TRUE(taken);
    EXPECT_NE(failure.find("已停止"), std::string::npos) << failure;
}

INSTANTIATE_TEST_SUITE_P(Sslmodes, PgConnectionStop, ::testing::Values("disable", "require"));

} // namespace
