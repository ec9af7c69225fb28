// The typing window's view of the contest hall: the small text in the menu bar's corner saying
// whether the results are sent, over the PC's hall link (pc/hall/hall_link.h), which does the rest.
#pragma once

#include "core/finished_test.h"
#include "pc/hall/hall_link.h"
#include "qt_event_loop.h"

#include <QLabel>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

namespace quarvel::ui {

class HallLink : public QObject, private pc::HallView
{
    Q_OBJECT

public:
    /**
     * Starts sending when `folder` has a Contest.ini; without one nothing is shown and nothing
     * touches the network. It outlives the window it is attached to, and stops showing there
     * once that window is gone.
     */
    HallLink(const std::string& folder, const std::string& historyPath);
    ~HallLink() override;

    /**
     * Shows the corner text in `window`'s menu bar (with a Contest.ini only). `testRunning`
     * holds a failure's message back until the test ends.
     */
    void attach(QMainWindow& window, std::function<bool()> testRunning);
    /** The window is going: nothing is shown or asked of it from now on. */
    void detach();

    /** Where finished tests go: `local`, and then to the server when there is a hall. */
    core::TestHistory& history(core::TestHistory& local) { return m_link.history(local); }
    /** Says once, at the start, why a Contest.ini could not be used. */
    void showSettingsProblem() { m_link.showSettingsProblem(); }

    /** Whether this PC belongs to a contest hall (it has a Contest.ini, usable or not). */
    bool contestPc() const { return m_link.contestPc(); }
    /** Whether a change no keyboard typed is refused (the organiser's Contest.ini says). */
    bool keyboardOnly() const { return m_link.keyboardOnly(); }
    /** Where the window's tests are streamed to the server while they run; none: no hall. */
    pc::LiveStream* liveStream() { return m_link.liveStream(); }

    /** The corner text; null without a hall. */
    QLabel* statusText() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStatus(const std::string& corner, const std::string& tooltip) override;
    void showMessage(const std::string& text) override;
    /** Shows the corner's text whole, or shortened to the room the menus leave. */
    void fitCornerText();

    QtEventLoop m_loop;
    QPointer<QMainWindow> m_window;
    QString m_cornerText;
    bool m_fitting = false;
    QPointer<QLabel> m_label;
    pc::HallLink m_link; ///< goes first, its sender with it: nothing is posted to m_loop after
};

} // namespace quarvel::ui
