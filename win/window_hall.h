// What the window asks of the contest hall, in a build with the hall or without: the sending
// with its corner text, the rounds that drive the test, whether keys no keyboard paid for are
// kept out. The hall's logic is the PC room's (pc/hall); this is the window's view of it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarvel::core {
class TestHistory;
} // namespace quarvel::core

namespace quarvel::pc {
class EventLoop;
class LiveStream;
class TestFollower;
} // namespace quarvel::pc

namespace quarvel::win {

/** Where the window shows the hall. Texts are UTF-8. */
class HallCorner
{
public:
    virtual ~HallCorner() = default;
    /** How the sending stands: a short text for the menu bar's corner, the whole behind it. */
    virtual void showStatus(const std::string& corner, const std::string& whole) = 0;
    /** A box the typist closes. */
    virtual void showMessage(const std::string& text) = 0;
};

/** The corner's text and its whole story, UTF-8. */
struct CornerText
{
    std::string corner;
    std::string whole;
};

class WindowHall
{
public:
    virtual ~WindowHall() = default;

    /** The corner's first text; none on a PC without a Contest.ini. */
    virtual std::optional<CornerText> firstStatus() const = 0;
    /** The window showing the hall from now on; `testRunning` holds a failure's box back. */
    virtual void attach(HallCorner& corner, std::function<bool()> testRunning) = 0;
    /** The window is going: nothing is shown or asked of it from now on. */
    virtual void detach() = 0;
    /** Where finished tests go: `local`, then the server. */
    virtual core::TestHistory& history(core::TestHistory& local) = 0;
    /** Says once, at the start, why a Contest.ini could not be used. */
    virtual void showSettingsProblem() = 0;

    /** Whether this PC belongs to a contest hall (it has a Contest.ini, usable or not). */
    virtual bool contestPc() const = 0;
    /** Whether a change no keyboard paid for is kept out (the organiser's Contest.ini says). */
    virtual bool keyboardOnly() const = 0;
    /** Where each test is streamed while it runs; none without a sender. */
    virtual pc::LiveStream* liveStream() = 0;

    /** The seat's round, which follows the window's test. */
    virtual pc::TestFollower& rounds() = 0;
    /** 开始 was pressed with no test running: true when the round has taken it. */
    virtual bool takeButton1() = 0;
    /** The countdown shown again (a round announced before the window showed). */
    virtual void countdownTick() = 0;
};

/**
 * The hall of the PC whose program folder is `folder`, on the window's event loop, which
 * outlives it; none in a build without the hall. Without a Contest.ini it shows nothing and
 * touches no network, as the window always was.
 */
std::unique_ptr<WindowHall> openWindowHall(pc::EventLoop& loop, const std::string& folder,
                                           const std::string& historyPath);

} // namespace quarvel::win
