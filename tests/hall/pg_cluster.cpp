/*
 * Runs a throwaway PostgreSQL server for the tests, in a temporary folder and on a loopback port
 * of its own. The constructor creates the data folder, writes the settings and login rules and
 * starts the server; the destructor stops it and removes the folder. In between, a test can stop
 * or kill the server and start it again on the same data and port, or freeze and thaw its
 * processes to imitate one that hangs. Shell commands all pass through run(), which throws on
 * failure, while signals go straight to the process ids found in postmaster.pid and /proc.
 */
#include "pg_cluster.h"

#include "core/file_descriptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarvel::testing {

namespace {

std::string binaries()
{
    if (const char* bin = std::getenv("QUARVEL_PG_BIN"))
        return bin;
    return "/usr/lib/postgresql/15/bin";
}

int freePort()
{
    const core::FileDescriptor s(::socket(AF_INET, SOCK_STREAM, 0));
    // The port stays 0, so bind lets the kernel choose one and getsockname reads it back. The
    // socket closes on return, leaving the port for the server to bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    return ntohs(address.sin_port);
}

/** No such process any more, or one that has died and waits to be reaped. */
bool gone(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string line;
    std::getline(stat, line);
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // last one is sought. In "12 (a b) Z 1" the state is two characters after it.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

} // namespace

PgCluster::PgCluster()
{
    // mkdtemp writes the chosen name over the six X's, so the string must be modifiable.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder for the server");
    m_folder = pattern;
    m_data = m_folder + "/data";
    m_port = freePort();
    // PostgreSQL refuses to run as root, so under root the folder goes to nobody and the commands
    // run as that user.
    if (::geteuid() == 0) {
        ::chown(m_folder.c_str(), 65534, 65534); // nobody
        m_asUser = "runuser -u nobody -- ";
    }
    run(binaries() + "/initdb -D " + m_data + " -U postgres -A trust -E UTF8 --locale=C.UTF-8 >" +
        m_folder + "/initdb.log 2>&1");
    // Appended after initdb's own settings, because the last value given for a setting is the one
    // that counts.
    std::ofstream(m_data + "/postgresql.conf", std::ios::app)
        << "listen_addresses = '127.0.0.1'\n"
        << "port = " << m_port << "\n"
        << "unix_socket_directories = '" << m_folder << "'\n"
        << "max_connections = 1200\n"
        << "shared_buffers = 64MB\n"
        << "dynamic_shared_memory_type = mmap\n"
        << "fsync = off\n"
        << "logging_collector = off\n";
    // The superuser needs no password; every other login gives its own.
    std::ofstream(m_data + "/pg_hba.conf", std::ios::trunc)
        << "local all postgres trust\n"
        // As the organiser's guide has it: a seat's login reaches the hall's database only.
        << "local postgres,template1 +quarvel_seat reject\n"
        << "host postgres,template1 +quarvel_seat 127.0.0.1/32 reject\n"
        << "local all all scram-sha-256\n"
        << "host all postgres 127.0.0.1/32 trust\n"
        << "host all all 127.0.0.1/32 scram-sha-256\n";
    start();
}

PgCluster::~PgCluster()
{
    try {
        // An immediate stop skips the shutdown checkpoint, which is no loss as the data is deleted
        // next.
        run(binaries() + "/pg_ctl -D " + m_data + " -m immediate stop >/dev/null 2>&1 || true");
    } catch (...) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void PgCluster::run(const std::string& command) const
{
    // The command is wrapped in single quotes, so it must contain none itself. The inner shell
    // also makes its redirections run as the chosen user.
    if (std::system((m_asUser + "sh -c '" + command + "'").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

void PgCluster::start()
{
    // After a kill, the old server's last processes may still hold its memory a moment.
    for (int attempt = 0;; ++attempt) {
        try {
            run(binaries() + "/pg_ctl -D " + m_data + " -l " + m_folder +
                "/server.log -w -t 60 start >/dev/null 2>&1");
            return;
        } catch (const std::runtime_error&) {
            // The 21st failure is passed on, after 20 pauses of 250 ms, or 5 s of waiting besides
            // the attempts themselves.
            if (attempt == 20)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
}

void PgCluster::stop()
{
    run(binaries() + "/pg_ctl -D " + m_data + " -m fast -w stop >/dev/null 2>&1");
}

void PgCluster::kill()
{
    // The first line of postmaster.pid is the main process's id; if the file is missing, pid stays
    // 0 and the call throws.
    std::ifstream pidFile(m_data + "/postmaster.pid");
    long pid = 0;
    pidFile >> pid;
    if (pid <= 0)
        throw std::runtime_error("the server is not running");
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // Waits at most 250 times 20 ms, about 5 s, for the process to disappear or become a zombie.
    for (int waited = 0; waited < 250 && !gone(pid); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A dead server left unreaped (its parent is no shell of ours) would still look alive to
    // the next start through its lock file.
    if (gone(pid))
        run("rm -f " + m_data + "/postmaster.pid");
}

void PgCluster::signalAll(int signal) const
{
    std::ifstream pidFile(m_data + "/postmaster.pid");
    long postmaster = 0;
    pidFile >> postmaster;
    if (postmaster <= 0)
        throw std::runtime_error("the server is not running");
    // The main process is first in the list, so it is signalled before its children.
    std::vector<long> processes{postmaster};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // Past the parenthesis and a space come the state and the parent's id, which picks out the
        // server's direct children.
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == postmaster)
            processes.push_back(std::stol(name));
    }
    for (const long pid : processes)
        ::kill(static_cast<pid_t>(pid), signal);
}

void PgCluster::freeze()
{
    // SIGSTOP cannot be caught, and it leaves connections open but unanswered until thaw().
    signalAll(SIGSTOP);
}

void PgCluster::thaw()
{
    signalAll(SIGCONT);
}

std::string PgCluster::server(const std::string& database) const
{
    // A host that begins with a slash makes libpq use the Unix socket in that folder, so the
    // "local" login rules apply.
    return "host=" + m_folder + " port=" + std::to_string(m_port) + " dbname=" + database;
}

std::string PgCluster::admin(const std::string& database) const
{
    return server(database) + " user=postgres";
}

std::string PgCluster::tcpServer(const std::string& database) const
{
    return "host=127.0.0.1 port=" + std::to_string(m_port) + " dbname=" + database;
}

} // namespace quarvel::testing
