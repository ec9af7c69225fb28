#include "hall_link.h"

#include "app/dialogs.h"
#include "hall/contest_settings.h"
#include "hall/hall_error.h"
#include "hall/hall_sender.h"
#include "hall/sending_history.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace quarvel::ui {

HallLink::HallLink(QMainWindow& window, const std::string& folder, const std::string& historyPath,
                   std::function<bool()> testRunning)
    : QObject(&window), m_testRunning(std::move(testRunning))
{
    std::optional<hall::ContestSettings> settings;
    try {
        settings = hall::readContestSettings(folder);
    } catch (const hall::HallError& error) {
        m_settingsProblem = std::string("比赛设置无法使用, 成绩只保存在本机: ") + error.what();
    }
    if (!settings && m_settingsProblem.empty())
        return;
    // In the menu bar's corner, beside the menus: the window's own elements keep their places.
    m_label = new QLabel(window.menuBar());
    m_label->setObjectName(QStringLiteral("HallStatus"));
    m_label->setContentsMargins(0, 0, 8, 0);
    window.menuBar()->setCornerWidget(m_label, Qt::TopRightCorner);
    if (!settings) {
        m_label->setText(QStringLiteral("比赛设置有误"));
        m_label->setToolTip(QString::fromStdString(m_settingsProblem));
        return;
    }
    m_label->setText(QStringLiteral("正在连接比赛服务器"));
    m_sender = std::make_unique<hall::HallSender>(
        *settings, historyPath, [this](const hall::HallStatus& status) {
            // From the sender's thread to the window's; dropped once the window is gone.
            QMetaObject::invokeMethod(this, [this, status] { show(status); }, Qt::QueuedConnection);
        });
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
    app::ShowMessage(QString::fromStdString(m_settingsProblem));
    m_settingsProblem.clear();
}

void HallLink::show(const hall::HallStatus& status)
{
    const QString waiting = QStringLiteral("待上传 %1").arg(status.waiting);
    if (status.problem.empty())
        m_label->setText(status.waiting == 0 ? QStringLiteral("已上传") : waiting);
    else
        m_label->setText(status.waiting == 0 ? QStringLiteral("未连上比赛服务器")
                                             : waiting + QStringLiteral(" (未连上比赛服务器)"));
    m_label->setToolTip(QString::fromStdString(status.problem));
    if (status.problem.empty()) {
        m_problemShown.clear();
        return;
    }
    // Said once, not at every retry, and never in the middle of a test.
    if (status.problem == m_problemShown || m_testRunning())
        return;
    m_problemShown = status.problem;
    app::ShowMessage(QString::fromStdString(status.problem + ". 成绩已保存在本机, 会自动再上传."));
}

} // namespace quarvel::ui
