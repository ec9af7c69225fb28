// A PC's part in a contest hall: the sender started from Contest.ini, the words its window's
// corner shows of the sending, and a failure said once, never in the middle of a test.
#pragma once

#include "core/finished_test.h"
#include "hall/status_text.h"
#include "pc/event_loop.h"
#include "pc/live_stream.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarvel::hall {
class HallSender;
class SendingHistory;
struct HallStatus;
} // namespace quarvel::hall

namespace quarvel::pc {

/** What a window shows of the hall. Texts are UTF-8. */
class HallView
{
public:
    virtual ~HallView() = default;
    /** How the sending stands now: a short text for the corner, the whole for its tooltip. */
    virtual void showStatus(const std::string& corner, const std::string& tooltip) = 0;
    /** A box the typist closes. */
    virtual void showMessage(const std::string& text) = 0;
};

class HallLink
{
public:
    /**
     * Starts sending when `folder` has a Contest.ini; without one nothing is shown and nothing
     * touches the network. The sender's reports reach the window through `loop`. It outlives
     * the window it is attached to; it stops the sender and waits for it when it goes.
     */
    HallLink(EventLoop& loop, const std::string& folder, const std::string& historyPath);
    ~HallLink();
    HallLink(const HallLink&) = delete;
    HallLink& operator=(const HallLink&) = delete;

    /**
     * The corner's text before the sender has said anything: none without a Contest.ini, the
     * settings' fault when it cannot be used.
     */
    std::optional<hall::StatusText> firstStatus() const;
    /**
     * The window that shows the sending from now on, the status that came before it at once.
     * `testRunning` holds a failure's message back until the test ends.
     */
    void attach(HallView& view, std::function<bool()> testRunning);
    /** The window is going: nothing is shown or asked of it from now on. */
    void detach();

    /** Where finished tests go: `local`, and then to the server when there is a hall. */
    core::TestHistory& history(core::TestHistory& local);
    /** Says once, at the start, why a Contest.ini could not be used. */
    void showSettingsProblem();

    /** Whether this PC belongs to a contest hall (it has a Contest.ini, usable or not). */
    bool contestPc() const { return m_contestPc; }
    /** Whether its Contest.ini can be used, so that the sender runs. */
    bool settingsUsable() const { return m_settingsUsable; }
    /**
     * Whether a change no keyboard typed is refused: on a contest PC unless its organiser's
     * Contest.ini says not; a Contest.ini that cannot be read refuses (its fault is said).
     */
    bool keyboardOnly() const { return m_keyboardOnly; }

    /** Where the window's tests are streamed to the server; none without a sender. */
    LiveStream* liveStream() { return m_live.get(); }

    /** On the window's thread: what the sender reported. */
    void report(const hall::HallStatus& status);

private:
    EventLoop& m_loop;
    HallView* m_view = nullptr;
    std::function<bool()> m_testRunning;
    bool m_contestPc = false;
    bool m_settingsUsable = false;
    bool m_keyboardOnly = false;
    /** The last status, for a window attached after it came. */
    std::unique_ptr<hall::HallStatus> m_lastStatus;
    std::string m_sinceUtc;
    std::string m_settingsFault;   ///< why Contest.ini cannot be used, for the corner's tooltip
    std::string m_settingsProblem; ///< the same, until it has been said
    std::string m_problemShown;
    /** Gone with this: a report still waiting in the loop then finds nothing to report to. */
    std::shared_ptr<HallLink*> m_self = std::make_shared<HallLink*>(this);
    std::unique_ptr<hall::HallSender> m_sender; ///< its thread reports through m_loop
    std::unique_ptr<hall::SendingHistory> m_history;
    std::unique_ptr<LivePosts> m_livePosts; ///< into m_sender
    std::unique_ptr<LiveStream> m_live;
};

} // namespace quarvel::pc
