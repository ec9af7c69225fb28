// Sends each finished test of the local history to the contest server, beside the window.
#pragma once

#include "contest_settings.h"
#include "socket_wait.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace quarvel::hall {

class PgConnection;

/** How the sending stands. */
struct HallStatus
{
    std::int64_t waiting = 0;   ///< tests of the history the server has not taken yet
    bool connected = false;     ///< the last attempt reached the server (which may have said no)
    std::string problem;        ///< why the last attempt failed, UTF-8; empty when it did not
    bool settingsWrong = false; ///< it failed on this PC's own files, before the server
    std::int64_t setAside = 0;  ///< tests the server refused for what they hold: kept home only
    std::string setAsideReason; ///< the server's reason for the latest of those
    std::int64_t keptHome = 0;  ///< tests finished before the contest's start (Since)
};

/**
 * The history is the outbox: a test is sent until the server has taken it, with growing
 * pauses while it cannot be reached, also after a restart of the program. The server keeps
 * each test once (its id is the key), so a test sent twice, after a crash between the send
 * and its local mark, is harmless. Nothing here runs on the caller's thread but wake().
 */
class HallSender
{
public:
    using StatusReport = std::function<void(const HallStatus&)>;

    /** Starts sending at once; `report` is called on the sender's thread after each attempt. */
    HallSender(ContestSettings settings, std::string historyPath, StatusReport report);
    ~HallSender();
    HallSender(const HallSender&) = delete;
    HallSender& operator=(const HallSender&) = delete;

    /** A test has been added to the history: send it now, whatever the pause. */
    void wake();

    /**
     * A test has started on this PC (or its minutes grew): the server stamps the start by its
     * own clock when it hears it. A start it cannot hear within moments is given up, and the
     * test's progress with it: a result the server did not watch is only received.
     */
    void postLiveStart(const std::string& testId, std::int32_t minutes);
    /** The running test's typed bytes now; the latest replaces any not yet sent. */
    void postLiveProgress(const std::string& testId, std::int64_t typedBytes);

    /** The longest pause between attempts while the server cannot be reached. */
    static constexpr std::chrono::milliseconds kLongestPause{10000};

private:
    void run();
    /** The history's counts into the status. */
    void setOutbox(HallStatus& status) const;
    /** Waits for the pause or a wake(); false when the sender is stopping. */
    bool pause(std::chrono::milliseconds length);
    /** Sends the live posts that wait; throws HallError when the connection fails. */
    void sendLive(PgConnection& connection);
    /** Between sends of tests: waits for a wake() while sending the live posts as they come. */
    enum class Woken
    {
        Stopping,
        ForTests,
        ConnectionLost
    };
    Woken waitSendingLive(PgConnection& connection, std::chrono::milliseconds length);

    struct LiveStart
    {
        std::string testId;
        std::int32_t minutes = 0;
        std::chrono::steady_clock::time_point postedAt;
    };
    struct LiveProgress
    {
        std::string testId;
        std::int64_t typedBytes = 0;
    };

    ContestSettings m_settings;
    std::string m_historyPath;
    StatusReport m_report;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    SocketWake m_wakes; ///< the same news as m_changed, for a wait beside the server's socket
    bool m_woken = false;
    bool m_stopping = false;
    std::optional<LiveStart> m_liveStart;       ///< posted, not yet heard by the server
    std::optional<LiveProgress> m_liveProgress; ///< the latest posted, not yet sent
    // The sender's thread alone:
    std::string m_liveTest;           ///< the test whose start the server has
    std::set<std::string> m_liveLost; ///< tests whose start went unheard or was refused
    std::thread m_thread;
};

} // namespace quarvel::hall
