// A seat's round posts, sent by the hall's round watcher on its own thread.
#include "round_watch.h"

#include "hall/contest_settings.h"
#include "hall/hall_error.h"
#include "hall/round_watch_lock.h"
#include "hall/round_watcher.h"

#include <optional>
#include <utility>

namespace quarvel::pc {
namespace {

class WatchedRounds : public RoundPosts
{
public:
    WatchedRounds(std::unique_ptr<hall::RoundWatchLock> lock, hall::ContestSettings settings,
                  SeatRound& round)
        : m_lock(std::move(lock)),
          m_watcher(
              std::move(settings),
              [&round](const hall::RoundNews& news) { round.reportNews(news); },
              [&round](const hall::RoundStart& start) { round.reportStart(start); })
    {
    }
    void postStart(const std::string& roundId, std::int64_t startedAtMs,
                   const std::string& name) override
    {
        m_watcher.postStart(roundId, startedAtMs, name);
    }
    void postProgress(const std::string& roundId, hall::SeatProgress progress) override
    {
        m_watcher.postProgress(roundId, std::move(progress));
    }

private:
    std::unique_ptr<hall::RoundWatchLock> m_lock; ///< held for as long as the watcher runs
    hall::RoundWatcher m_watcher;
};

} // namespace

std::unique_ptr<RoundPosts> watchRounds(const std::string& folder, SeatRound& round)
{
    std::optional<hall::ContestSettings> settings;
    try {
        settings = hall::readContestSettings(folder);
    } catch (const hall::HallError&) {
        return nullptr;
    }
    if (!settings)
        return nullptr;
    // A second copy on the folder is a PC of its own between rounds: it follows none.
    std::unique_ptr<hall::RoundWatchLock> lock = hall::RoundWatchLock::take(folder);
    if (!lock)
        return nullptr;
    return std::make_unique<WatchedRounds>(std::move(lock), std::move(*settings), round);
}

} // namespace quarvel::pc
