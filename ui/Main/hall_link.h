// The typing window's part in a contest hall: the sender started from Contest.ini, and a
// small text in the menu bar's corner saying whether the results are sent.
#pragma once

#include "core/finished_test.h"

#include <QLabel>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace quarvel::hall {
class HallSender;
class SendingHistory;
struct HallStatus;
} // namespace quarvel::hall

namespace quarvel::ui {

class HallLink : public QObject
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
    core::TestHistory& history(core::TestHistory& local);
    /** Says once, at the start, why a Contest.ini could not be used. */
    void showSettingsProblem();

    /** Whether this PC belongs to a contest hall (it has a Contest.ini, usable or not). */
    bool contestPc() const { return m_contestPc; }

    /** The corner text; null without a hall. */
    QLabel* statusText() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const hall::HallStatus& status);
    /** Shows the corner's text whole, or shortened to the room the menus leave. */
    void fitCornerText();

    QPointer<QMainWindow> m_window;
    std::function<bool()> m_testRunning;
    bool m_contestPc = false;
    bool m_settingsUsable = false;
    /** The last status, for a window attached after it came. */
    std::unique_ptr<hall::HallStatus> m_lastStatus;
    QString m_cornerText;
    bool m_fitting = false;
    std::string m_sinceUtc;
    QPointer<QLabel> m_label;
    std::string m_settingsProblem;
    std::string m_problemShown;
    std::unique_ptr<hall::HallSender> m_sender;
    std::unique_ptr<hall::SendingHistory> m_history;
};

} // namespace quarvel::ui
