// Sends each finished test of the local history to the contest server, beside the window.
#pragma once

#include "contest_settings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quarvel::hall {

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

    /** The longest pause between attempts while the server cannot be reached. */
    static constexpr std::chrono::milliseconds kLongestPause{10000};

private:
    void run();
    /** The history's counts into the status. */
    void setOutbox(HallStatus& status) const;
    /** Waits for the pause or a wake(); false when the sender is stopping. */
    bool pause(std::chrono::milliseconds length);

    ContestSettings m_settings;
    std::string m_historyPath;
    StatusReport m_report;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quarvel::hall
