// The window's hall over the PC room's: the hall link with its sender, and the seat's round with
// the hall's round watcher behind it, both on the window's event loop.
#include "window_hall.h"

#include "pc/hall/hall_link.h"
#include "pc/hall/round_watch.h"
#include "pc/hall/seat_round.h"

namespace quarvel::win {
namespace {

class ContestHall : public WindowHall, private pc::HallView
{
public:
    ContestHall(pc::EventLoop& loop, const std::string& folder, const std::string& historyPath)
        : m_link(loop, folder, historyPath), m_round(loop)
    {
        // Rounds are watched only with a Contest.ini that can be used, by one copy per folder.
        m_round.setPosts(pc::watchRounds(folder, m_round));
    }

    std::optional<CornerText> firstStatus() const override
    {
        const std::optional<hall::StatusText> first = m_link.firstStatus();
        if (!first)
            return std::nullopt;
        return CornerText{first->corner, first->tooltip};
    }
    void attach(HallCorner& corner, std::function<bool()> testRunning) override
    {
        m_corner = &corner;
        m_link.attach(*this, std::move(testRunning));
    }
    void detach() override
    {
        m_link.detach();
        m_corner = nullptr;
    }
    core::TestHistory& history(core::TestHistory& local) override { return m_link.history(local); }
    void showSettingsProblem() override { m_link.showSettingsProblem(); }
    bool contestPc() const override { return m_link.contestPc(); }
    bool keyboardOnly() const override { return m_link.keyboardOnly(); }
    pc::LiveStream* liveStream() override { return m_link.liveStream(); }
    pc::TestFollower& rounds() override { return m_round; }
    bool takeButton1() override { return m_round.takeButton1(); }
    void countdownTick() override { m_round.countdownTick(); }

private:
    void showStatus(const std::string& corner, const std::string& tooltip) override
    {
        if (m_corner)
            m_corner->showStatus(corner, tooltip);
    }
    void showMessage(const std::string& text) override
    {
        if (m_corner)
            m_corner->showMessage(text);
    }

    HallCorner* m_corner = nullptr;
    pc::HallLink m_link;
    pc::SeatRound m_round; ///< goes first, its watcher with it: nothing reports into it after
};

} // namespace

std::unique_ptr<WindowHall> openWindowHall(pc::EventLoop& loop, const std::string& folder,
                                           const std::string& historyPath)
{
    return std::make_unique<ContestHall>(loop, folder, historyPath);
}

} // namespace quarvel::win
