// The lock is on the settings file, taken without waiting: a second copy finds it held at once
// and follows no round. Windows' locks keep others from the bytes they cover, so the one taken
// lies far past the file's end, where no one reads: Contest.ini stays readable by everyone.
#include "hall/round_watch_lock.h"

#include "hall/contest_settings.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::hall {

namespace {

/** Where the lock's one byte lies: no settings file is this long. */
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

} // namespace

struct RoundWatchLock::Hold
{
    HANDLE file = INVALID_HANDLE_VALUE;
    explicit Hold(HANDLE opened) : file(opened) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { ::CloseHandle(file); }
};

std::unique_ptr<RoundWatchLock> RoundWatchLock::take(const std::string& folder)
{
    const std::wstring path = core::platform::wideFromUtf8(folder + kContestFileName);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    auto hold = std::make_unique<Hold>(file);
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return nullptr;
    return std::unique_ptr<RoundWatchLock>(new RoundWatchLock(std::move(hold)));
}

RoundWatchLock::RoundWatchLock(std::unique_ptr<Hold> hold) : m_hold(std::move(hold)) {}

RoundWatchLock::~RoundWatchLock() = default;

} // namespace quarvel::hall
