// A PostgreSQL server of the test's own: a new cluster in a temporary folder, on a free
// loopback port and a socket in that folder, run by an unprivileged user when the tests run
// as root (the server refuses root). Removed with everything in it afterwards.
#pragma once

#include <string>

namespace quarvel::testing {

class PgCluster
{
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    /** The superuser over the socket (no password); `database` defaults to "postgres". */
    std::string admin(const std::string& database = "postgres") const;
    /** What a PC's Contest.ini names as its server: the socket, no user. */
    std::string server(const std::string& database = "postgres") const;
    /** The same over TCP on the loopback address. */
    std::string tcpServer(const std::string& database = "postgres") const;

    void start();
    /** A clean shutdown, as an organiser would stop it. */
    void stop();
    /** The server's main process killed with SIGKILL, as a crash or a power cut would. */
    void kill();
    /**
     * Every process of the server stopped (SIGSTOP), as a machine that hangs: its kernel
     * still takes connections and bytes, nothing answers. thaw() lets them run on.
     */
    void freeze();
    void thaw();

    int port() const { return m_port; }

private:
    void run(const std::string& command) const;
    /** Sends the signal to the server's main process and each of its children. */
    void signalAll(int signal) const;

    std::string m_folder;
    std::string m_data;
    int m_port = 0;
    std::string m_asUser; ///< the command prefix that runs a program as the unprivileged user
};

} // namespace quarvel::testing
