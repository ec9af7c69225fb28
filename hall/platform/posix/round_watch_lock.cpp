// The lock is the settings file's own, taken without waiting: a second copy finds it held at
// once and follows no round. Reading the file needs no right to write it, and the lock is
// advisory, so nothing else that opens Contest.ini is held up.
#include "hall/round_watch_lock.h"

#include "hall/contest_settings.h"

#include "core/file_descriptor.h"

#include <fcntl.h>
#include <sys/file.h>

namespace quarvel::hall {

struct RoundWatchLock::Hold
{
    core::FileDescriptor file;
};

std::unique_ptr<RoundWatchLock> RoundWatchLock::take(const std::string& folder)
{
    const std::string path = folder + kContestFileName;
    core::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    return std::unique_ptr<RoundWatchLock>(
        new RoundWatchLock(std::make_unique<Hold>(Hold{std::move(file)})));
}

RoundWatchLock::RoundWatchLock(std::unique_ptr<Hold> hold) : m_hold(std::move(hold)) {}

RoundWatchLock::~RoundWatchLock() = default;

} // namespace quarvel::hall
