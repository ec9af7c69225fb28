// The lock's holder from /proc/locks and /proc/<pid>/stat; the files from the folder.
#include "core/platform/posix/writer_progress.h"

#include "core/results_file.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quarvel::core::platform {
namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string statusText(const struct stat& info)
{
    return std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

/** The process holding the flock of the file (device, inode), or 0 when none is seen. */
pid_t flockHolder(dev_t device, ino_t inode)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, file;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK") // "->" marks one that waits
            continue;
        if (!(fields >> advisory >> access >> pid >> file) || access != "WRITE")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long fileInode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &fileInode) == 3 &&
            major == ::major(device) && minor == ::minor(device) && fileInode == inode)
            return static_cast<pid_t>(pid);
    }
    return 0;
}

/** The holder's state letter and processor time, "R:1234"; empty when it cannot be read. */
std::string holderStatus(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = text.rfind(')'); // the name may hold blanks and parentheses
    if (nameEnd == std::string::npos)
        return {};
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string state, skipped;
    unsigned long long user = 0, system = 0;
    fields >> state;
    for (int field = 4; field <= 13; ++field) // ppid … cmajflt
        fields >> skipped;
    if (!(fields >> user >> system))
        return {};
    return state + ":" + std::to_string(user + system);
}

} // namespace

WriterProgress::WriterProgress(std::string target, const struct stat& locked)
    : m_target(std::move(target)), m_device(locked.st_dev), m_inode(locked.st_ino)
{
    bool atWork = false;
    m_seen = look(atWork);
}

bool WriterProgress::gotOn()
{
    bool atWork = false;
    std::string seen = look(atWork);
    const bool changed = seen != m_seen;
    m_seen = std::move(seen);
    return changed || atWork;
}

std::string WriterProgress::look(bool& atWork) const
{
    std::string seen;
    struct stat info
    {
    };
    if (::stat(m_target.c_str(), &info) == 0)
        seen += statusText(info);
    // A replacement written under a name of its own beside the file grows as it is written.
    const std::string prefix = scratchPrefix(m_target);
    if (DIR* folder = ::opendir(folderOf(m_target).c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            struct stat scratch
            {
            };
            if (std::string_view(entry->d_name).starts_with(prefix) &&
                ::fstatat(::dirfd(folder), entry->d_name, &scratch, AT_SYMLINK_NOFOLLOW) == 0)
                seen += std::string(" ") + entry->d_name + "=" + statusText(scratch);
        }
        ::closedir(folder);
    }
    // This process's own time says nothing of a lock it holds itself on another descriptor.
    const pid_t holder = flockHolder(m_device, m_inode);
    if (holder > 0 && holder != ::getpid()) {
        const std::string status = holderStatus(holder);
        atWork = !status.empty() && (status[0] == 'R' || status[0] == 'D');
        seen += " holder " + std::to_string(holder) + "=" + status;
    }
    return seen;
}

} // namespace quarvel::core::platform
