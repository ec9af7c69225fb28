// LockFileEx on a file per running test: Windows lets go of a process's locks when it ends,
// however it ends, which is what tells a test broken off by a crash from one another copy of the
// program is running.
#include "store/running_test_lock.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace quarvel::store {
namespace {

HANDLE openLockFile(const std::wstring& path, DWORD access, DWORD disposition)
{
    // Shared for deleting too: the holder removes the file while others may have it open.
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

struct RunningTestLock::Hold
{
    HANDLE file = INVALID_HANDLE_VALUE;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    explicit Hold(HANDLE opened) : file(opened) {}
    ~Hold() { ::CloseHandle(file); }
};

std::unique_ptr<RunningTestLock> RunningTestLock::take(const std::string& historyPath,
                                                       const std::string& id)
{
    const std::string path = pathFor(historyPath, id);
    const std::wstring wide = core::platform::wideFromUtf8(path);
    HANDLE file = openLockFile(wide, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        file = openLockFile(wide, GENERIC_READ, OPEN_EXISTING); // another typist's
    if (file == INVALID_HANDLE_VALUE) {
        // No file, and none can be made: no one can hold this test either.
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_WRITE_PROTECT)
            return std::unique_ptr<RunningTestLock>(new RunningTestLock(id, path, nullptr));
        return nullptr;
    }
    auto hold = std::make_unique<Hold>(file);
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
        return nullptr; // a live process holds it
    return std::unique_ptr<RunningTestLock>(new RunningTestLock(id, path, std::move(hold)));
}

RunningTestLock::RunningTestLock(std::string id, std::string path, std::unique_ptr<Hold> hold)
    : m_id(std::move(id)), m_path(std::move(path)), m_hold(std::move(hold))
{
}

RunningTestLock::~RunningTestLock()
{
    if (!m_hold)
        return;
    // Marked for removal while still locked; it goes when the last handle on it closes.
    ::DeleteFileW(core::platform::wideFromUtf8(m_path).c_str());
    m_hold.reset();
}

} // namespace quarvel::store
