// The sending as a PC follows it, each report on the window's thread.
#include "hall_link.h"

#include "hall/contest_settings.h"
#include "hall/hall_error.h"
#include "hall/hall_sender.h"
#include "hall/sending_history.h"

namespace quarvel::pc {
namespace {

class SenderPosts : public LivePosts
{
public:
    explicit SenderPosts(hall::HallSender& sender) : m_sender(sender) {}
    void postLiveStart(const std::string& testId, std::int32_t minutes) override
    {
        m_sender.postLiveStart(testId, minutes);
    }
    void postLiveProgress(const std::string& testId, std::int64_t typedBytes) override
    {
        m_sender.postLiveProgress(testId, typedBytes);
    }

private:
    hall::HallSender& m_sender;
};

} // namespace

HallLink::HallLink(EventLoop& loop, const std::string& folder, const std::string& historyPath)
    : m_loop(loop)
{
    std::optional<hall::ContestSettings> settings;
    try {
        settings = hall::readContestSettings(folder);
    } catch (const hall::HallError& error) {
        m_settingsFault = std::string("比赛设置无法使用, 成绩只保存在本机: ") + error.what();
        m_settingsProblem = m_settingsFault;
    }
    m_contestPc = settings || !m_settingsProblem.empty();
    m_keyboardOnly = settings ? settings->keyboardOnly : m_contestPc;
    if (!settings)
        return;
    m_settingsUsable = true;
    m_sinceUtc = settings->sinceUtc;
    m_sender = std::make_unique<hall::HallSender>(
        *settings, historyPath, [this](const hall::HallStatus& status) {
            // From the sender's thread to the window's; the sender stops before this link goes.
            m_loop.post([self = std::weak_ptr<HallLink*>(m_self), status] {
                if (const auto link = self.lock())
                    (*link)->report(status);
            });
        });
    m_livePosts = std::make_unique<SenderPosts>(*m_sender);
    m_live = std::make_unique<LiveStream>(*m_livePosts);
}

HallLink::~HallLink() = default;

std::optional<hall::StatusText> HallLink::firstStatus() const
{
    if (!m_contestPc)
        return std::nullopt;
    if (!m_settingsUsable)
        return hall::StatusText{"比赛设置有误", m_settingsFault};
    return hall::StatusText{"正在连接比赛服务器", {}};
}

void HallLink::attach(HallView& view, std::function<bool()> testRunning)
{
    m_view = &view;
    m_testRunning = std::move(testRunning);
    if (m_lastStatus)
        report(*m_lastStatus);
}

void HallLink::detach()
{
    m_view = nullptr;
    m_testRunning = nullptr;
}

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
    if (m_settingsProblem.empty() || !m_view)
        return;
    m_view->showMessage(m_settingsProblem);
    m_settingsProblem.clear();
}

void HallLink::report(const hall::HallStatus& status)
{
    if (!m_view) {
        m_lastStatus = std::make_unique<hall::HallStatus>(status);
        return;
    }
    const hall::StatusText text = hall::statusText(status, m_sinceUtc);
    m_view->showStatus(text.corner, text.tooltip);
    if (status.problem.empty()) {
        m_problemShown.clear();
        return;
    }
    // Said once, not at every retry, and never in the middle of a test.
    if (status.problem == m_problemShown || (m_testRunning && m_testRunning()))
        return;
    m_problemShown = status.problem;
    m_view->showMessage(status.problem + ". 成绩已保存在本机, 会自动再上传.");
}

} // namespace quarvel::pc
