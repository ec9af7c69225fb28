// The corner text of the typing window in a hall, and the sender it reports for.
#include "hall_link.h"

#include "frame/dialogs.h"
#include "hall/contest_settings.h"
#include "hall/hall_error.h"
#include "hall/hall_sender.h"
#include "hall/sending_history.h"
#include "hall/status_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>

#include <algorithm>

namespace quarvel::ui {

HallLink::HallLink(const std::string& folder, const std::string& historyPath)
{
    std::optional<hall::ContestSettings> settings;
    try {
        settings = hall::readContestSettings(folder);
    } catch (const hall::HallError& error) {
        m_settingsProblem = std::string("比赛设置无法使用, 成绩只保存在本机: ") + error.what();
    }
    m_contestPc = settings || !m_settingsProblem.empty();
    if (!settings)
        return;
    m_settingsUsable = true;
    m_sinceUtc = settings->sinceUtc;
    m_sender = std::make_unique<hall::HallSender>(
        *settings, historyPath, [this](const hall::HallStatus& status) {
            // From the sender's thread to the window's; dropped once the link is gone.
            QMetaObject::invokeMethod(
                this, [this, status] { show(status); }, Qt::QueuedConnection);
        });
}

void HallLink::attach(QMainWindow& window, std::function<bool()> testRunning)
{
    m_window = &window;
    m_testRunning = std::move(testRunning);
    if (!m_contestPc)
        return;
    // In the menu bar's corner, beside the menus: the window's own elements keep their places.
    m_label = new QLabel(window.menuBar());
    m_label->setObjectName(QStringLiteral("HallStatus"));
    m_label->setContentsMargins(0, 0, 8, 0);
    window.menuBar()->setCornerWidget(m_label, Qt::TopRightCorner);
    if (!m_settingsUsable) {
        m_label->setText(QStringLiteral("比赛设置有误"));
        m_label->setToolTip(QString::fromStdString(m_settingsProblem));
        return;
    }
    m_label->setText(QStringLiteral("正在连接比赛服务器"));
    window.menuBar()->installEventFilter(this);
    if (m_lastStatus)
        show(*m_lastStatus);
}

void HallLink::detach()
{
    if (m_window)
        m_window->menuBar()->removeEventFilter(this);
    m_window = nullptr;
    m_label = nullptr;
    m_testRunning = nullptr;
}

HallLink::~HallLink() = default;

core::TestHistory& HallLink::history(core::TestHistory& local)
{
    if (!m_sender)
        return local;
    if (!m_history)
        m_history = std::make_unique<hall::SendingHistory>(local, *m_sender);
    return *m_history;
}

void HallLink::showSettingsProblem()
{
    if (m_settingsProblem.empty())
        return;
    frame::ShowMessage(QString::fromStdString(m_settingsProblem));
    m_settingsProblem.clear();
}

void HallLink::show(const hall::HallStatus& status)
{
    if (!m_label) {
        if (!m_window) // not yet attached; once detached nothing is shown
            m_lastStatus = std::make_unique<hall::HallStatus>(status);
        return;
    }
    const hall::StatusText text = hall::statusText(status, m_sinceUtc);
    m_cornerText = QString::fromStdString(text.corner);
    m_label->setToolTip(QString::fromStdString(text.tooltip));
    fitCornerText();
    if (status.problem.empty()) {
        m_problemShown.clear();
        return;
    }
    // Said once, not at every retry, and never in the middle of a test.
    if (status.problem == m_problemShown || m_testRunning())
        return;
    m_problemShown = status.problem;
    frame::ShowMessage(
        QString::fromStdString(status.problem + ". 成绩已保存在本机, 会自动再上传."));
}

void HallLink::fitCornerText()
{
    // The menus keep their room; the corner shortens its text into what is left, and the
    // tooltip holds the whole.
    QMenuBar* bar = m_window->menuBar();
    int menusEnd = 0;
    for (QAction* action : bar->actions())
        if (action->isVisible())
            menusEnd = std::max(menusEnd, bar->actionGeometry(action).right() + 1);
    const QMargins margins = m_label->contentsMargins();
    const int room = bar->width() - menusEnd - margins.left() - margins.right() - 16;
    m_label->setText(
        m_label->fontMetrics().elidedText(m_cornerText, Qt::ElideRight, std::max(room, 0)));
    // The menu bar sizes its corner only when it is itself resized: without this the corner
    // kept the width of its first text and cut every longer one.
    QResizeEvent resized(bar->size(), bar->size());
    m_fitting = true;
    QCoreApplication::sendEvent(bar, &resized);
    m_fitting = false;
}

bool HallLink::eventFilter(QObject* watched, QEvent* event)
{
    // A window resized, not the nudge of fitCornerText() itself.
    if (event->type() == QEvent::Resize && !m_fitting && !m_cornerText.isEmpty())
        fitCornerText();
    return QObject::eventFilter(watched, event);
}

} // namespace quarvel::ui
