// flock on a file per running test: a lock dies with its process, which is what tells a test
// broken off by a crash from one another copy of the program is running.
#include "store/running_test_lock.h"

#include "core/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel::store {
namespace {

bool sameFile(int fd, const std::string& path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

struct RunningTestLock::Hold
{
    core::FileDescriptor file;
};

std::unique_ptr<RunningTestLock> RunningTestLock::take(const std::string& historyPath,
                                                       const std::string& id)
{
    const std::string path = pathFor(historyPath, id);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Readable by every typist of a shared folder, so that each can tell whether it is held.
        core::FileDescriptor file(
            ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (!file.isOpen() && errno == EACCES)
            file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)); // another typist's
        if (!file.isOpen()) {
            // No file, and none can be made: no one can hold this test either.
            if (errno == ENOENT || errno == EROFS)
                return std::unique_ptr<RunningTestLock>(new RunningTestLock(id, path, nullptr));
            return nullptr;
        }
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            return nullptr; // a live process holds it
        // The file may have been removed by the holder letting go between the open and the
        // lock: a lock on a removed file holds nothing, so it is taken again.
        if (sameFile(file.get(), path)) {
            ::fchmod(file.get(), 0644);
            return std::unique_ptr<RunningTestLock>(
                new RunningTestLock(id, path, std::make_unique<Hold>(Hold{std::move(file)})));
        }
    }
    return nullptr;
}

RunningTestLock::RunningTestLock(std::string id, std::string path, std::unique_ptr<Hold> hold)
    : m_id(std::move(id)), m_path(std::move(path)), m_hold(std::move(hold))
{
}

RunningTestLock::~RunningTestLock()
{
    if (!m_hold)
        return;
    // Removed while still locked: whoever opens it now finds it gone and makes a new one.
    ::unlink(m_path.c_str());
    m_hold.reset();
}

} // namespace quarvel::store
