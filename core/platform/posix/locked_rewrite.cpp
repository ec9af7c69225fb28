// The locked rewrite through POSIX: flock, and a flushed file renamed over the old one.
#include "core/platform/locked_rewrite.h"

#include "core/file_bytes.h"
#include "core/file_descriptor.h"
#include "core/platform/posix/writer_progress.h"
#include "core/results_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quarvel::core::platform {
namespace {

/** Why a rewrite stopped: the caller is told false. */
struct RewriteFailed
{
};

[[noreturn]] void throwWriteError(const std::string& /*path*/)
{
    throw RewriteFailed{};
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

/** The file a path names once its symbolic links are followed (the link itself stays). */
std::string linkTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info
        {
        };
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (length <= 0)
            return current;
        std::string link(buffer, static_cast<std::size_t>(length));
        current = link.front() == '/' ? link : folderOf(current) + link;
    }
    throwWriteError(path); // a loop of links
}

bool writeAll(int fd, const std::string& bytes, off_t at)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

/**
 * Opens the file for writing and locks it. A writer that replaced the file while this one
 * waited leaves the lock on the old file behind: the new one is opened and locked in turn.
 * The wait goes on while the writer holding the lock gets on (WriterProgress), and ends once
 * it has shown nothing for `lockWait`. `held` receives the locked file's status.
 */
FileDescriptor openLocked(const std::string& target, std::chrono::milliseconds lockWait,
                          struct stat& held)
{
    using Clock = std::chrono::steady_clock;
    const auto lookEvery = std::min<Clock::duration>(std::chrono::milliseconds(100), lockWait / 4);
    auto lastProgress = Clock::now();
    for (;;) {
        // Without blocking, so that a named pipe in its place cannot hang the finish.
        bool created = false;
        int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        if (fd < 0)
            throwWriteError(target);
        FileDescriptor file(fd);
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))
            throwWriteError(target);
        // The owner's read-only mark holds for root too, as a read-only attribute would.
        if (!created && (held.st_mode & 0222) == 0)
            throwWriteError(target);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

        std::optional<WriterProgress> progress;
        auto nextLook = Clock::now() + lookEvery;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                throwWriteError(target);
            const auto now = Clock::now();
            if (!progress)
                progress.emplace(target, held);
            else if (now >= nextLook) {
                if (progress->gotOn())
                    lastProgress = now;
                nextLook = now + lookEvery;
            }
            if (now - lastProgress >= lockWait)
                throwWriteError(target);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        struct stat current
        {
        };
        if (::stat(target.c_str(), &current) == 0 && current.st_ino == held.st_ino &&
            current.st_dev == held.st_dev) {
            return file;
        }
    }
}

void removeScratchFiles(const std::string& target)
{
    const std::string prefix = scratchPrefix(target);
    DIR* folder = ::opendir(folderOf(target).c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

std::string scratchName(const std::string& target)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name = folderOf(target) + scratchPrefix(target);
    for (int i = 0; i < 6; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

void syncFolder(const std::string& folder)
{
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

/**
 * Replaces the file by a new one holding `bytes`, with the old one's mode, owner and group.
 * Returns false, leaving the file untouched, where the owner or group cannot be kept.
 */
bool replaceFile(const std::string& target, const struct stat& old, const std::string& bytes)
{
    const std::string folder = folderOf(target);
    // An unnamed file leaves nothing behind if the program dies before it is renamed.
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    std::string named;
    if (file.get() < 0) {
        for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
            named = scratchName(target);
            file.reset(::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (file.get() < 0 && errno != EEXIST)
                break;
        }
        if (file.get() < 0)
            throwWriteError(target);
    }
    auto discard = [&] {
        if (!named.empty())
            ::unlink(named.c_str());
    };
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(file.get(), old.st_uid, old.st_gid) != 0) {
        discard();
        return false;
    }
    bool ok = ::fchmod(file.get(), old.st_mode & 07777) == 0 && writeAll(file.get(), bytes, 0) &&
              ::fsync(file.get()) == 0;
    if (ok && named.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = scratchName(target);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                named = candidate;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        ok = !named.empty();
    }
    ok = ok && ::rename(named.c_str(), target.c_str()) == 0;
    if (!ok) {
        discard();
        throwWriteError(target);
    }
    syncFolder(folder);
    return true;
}

void writeInPlace(int fd, const std::string& target, const std::string& bytes)
{
    if (!writeAll(fd, bytes, 0) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(fd) != 0)
        throwWriteError(target);
}

void storeLocked(const std::string& target, std::chrono::milliseconds lockWait,
                 const Rewrite& rewrite)
{
    const std::string folder = folderOf(target);
    struct stat info
    {
    };
    const FileDescriptor file(openLocked(target, lockWait, info));
    std::string content;
    if (readAllBytes(file.get(), content) != 0)
        throwWriteError(target);
    const std::string updated = rewrite(content);

    const bool folderWritable = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (folderWritable)
        removeScratchFiles(target); // under the lock no other writer has one open
    const bool replaceable = folderWritable && info.st_nlink == 1;
    if (!replaceable || !replaceFile(target, info, updated))
        writeInPlace(file.get(), target, updated);
}

} // namespace

bool rewriteLocked(const std::string& path, std::chrono::milliseconds lockWait,
                   const Rewrite& rewrite)
{
    try {
        storeLocked(linkTarget(path), lockWait, rewrite);
        return true;
    } catch (const RewriteFailed&) {
        return false;
    }
}

} // namespace quarvel::core::platform
