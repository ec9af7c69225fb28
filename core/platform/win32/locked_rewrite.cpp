// The locked rewrite through Win32: LockFileEx, and a flushed file renamed over the old one
// with its rights and attributes where the system can, written in place where it cannot.
#include "core/platform/locked_rewrite.h"

#include "core/platform/win32/wide_text.h"
#include "core/results_file.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace quarvel::core::platform {
namespace {

/** Why a rewrite stopped: the caller is told false. */
struct RewriteFailed
{
};

[[noreturn]] void fail()
{
    throw RewriteFailed{};
}

/** Owns a file handle and closes it on every way out. */
class FileHandle
{
public:
    explicit FileHandle(HANDLE handle) noexcept : m_handle(handle) {}
    ~FileHandle()
    {
        if (isOpen())
            ::CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : m_handle(other.m_handle)
    {
        other.m_handle = INVALID_HANDLE_VALUE;
    }
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }

    HANDLE get() const noexcept { return m_handle; }
    bool isOpen() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }
    /** Closes now and says whether that went well. */
    bool close() noexcept
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle);
    }

private:
    HANDLE m_handle;
};

std::wstring folderOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? L"./" : path.substr(0, slash + 1);
}

/**
 * The lock lies far beyond any byte the file will hold: Windows locks are mandatory, and a
 * lock on the content would fail every reader that is not a writer for as long as it lasts.
 */
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool tryLock(HANDLE file)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

/** The held file is still the one the path names: no writer replaced it while this one waited. */
bool stillNamed(const std::wstring& target, HANDLE held, const BY_HANDLE_FILE_INFORMATION& info)
{
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(held, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending)
        return false;
    const FileHandle current(::CreateFileW(target.c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION currentInfo{};
    return current.isOpen() && ::GetFileInformationByHandle(current.get(), &currentInfo) &&
           sameFile(currentInfo, info);
}

std::wstring scratchPrefixOf(const std::wstring& target);

/** A file's size and last write as the folder tells them, "size:time"; empty when it is gone. */
std::wstring statusOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    return std::to_wstring(data.nFileSizeHigh) + L"." + std::to_wstring(data.nFileSizeLow) + L":" +
           std::to_wstring(data.ftLastWriteTime.dwHighDateTime) + L"." +
           std::to_wstring(data.ftLastWriteTime.dwLowDateTime);
}

/**
 * What a waiting writer can see of the one holding the lock: the file and the replacements it
 * writes beside it, each growing as it is written. A change is progress; a rewrite of a results
 * file of 50 MB on a busy machine takes longer than any wait fixed beforehand.
 */
std::wstring writerTraces(const std::wstring& target)
{
    std::wstring seen = statusOf(target);
    const std::wstring folder = folderOf(target);
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileW((folder + scratchPrefixOf(target) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return seen;
    do
        seen += L" " + std::wstring(found.cFileName) + L"=" + statusOf(folder + found.cFileName);
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return seen;
}

/**
 * Opens the file for writing and locks it. A writer that replaced the file while this one
 * waited leaves the lock on the old file behind: the new one is opened and locked in turn.
 * The wait goes on while the writer holding the lock leaves traces of its work (writerTraces),
 * and ends once it has shown nothing for `lockWait`. `held` receives the locked file's
 * information.
 */
FileHandle openLocked(const std::wstring& target, std::chrono::milliseconds lockWait,
                      BY_HANDLE_FILE_INFORMATION& held)
{
    using Clock = std::chrono::steady_clock;
    const auto lookEvery = std::min<Clock::duration>(std::chrono::milliseconds(100), lockWait / 4);
    auto lastProgress = Clock::now();
    auto nextLook = lastProgress + lookEvery;
    std::wstring traces = writerTraces(target);
    auto waitOrFail = [&] {
        const auto now = Clock::now();
        if (now >= nextLook) {
            std::wstring seen = writerTraces(target);
            if (seen != traces)
                lastProgress = now;
            traces = std::move(seen);
            nextLook = now + lookEvery;
        }
        if (now - lastProgress >= lockWait)
            fail();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    for (;;) {
        // Every writer lets the others rename and delete the file: that is how it is replaced.
        FileHandle file(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.isOpen()) {
            // Another program holding the file without sharing it may let go of it soon:
            // that is waited for as the lock is. Anything else will not change by waiting.
            if (::GetLastError() != ERROR_SHARING_VIOLATION)
                fail();
            waitOrFail();
            continue;
        }
        if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
            !::GetFileInformationByHandle(file.get(), &held) ||
            (held.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            fail();
        // The read-only mark holds for every user; the system may not have refused the open
        // (Wine, run by root, does not).
        if (held.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            fail();
        while (!tryLock(file.get())) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
                fail();
            waitOrFail();
        }
        if (stillNamed(target, file.get(), held))
            return file;
    }
}

std::string readAll(HANDLE file)
{
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        fail();
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            fail();
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

bool writeAll(HANDLE file, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD wrote = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

void writeInPlace(HANDLE file, const std::string& bytes)
{
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !writeAll(file, bytes) ||
        !::SetEndOfFile(file) || !::FlushFileBuffers(file))
        fail();
}

std::wstring scratchPrefixOf(const std::wstring& target)
{
    const std::size_t slash = target.find_last_of(L"/\\");
    const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
    return wideFromUtf8(scratchPrefix(utf8FromWide(name)));
}

void removeScratchFiles(const std::wstring& target)
{
    const std::wstring folder = folderOf(target);
    const std::wstring prefix = scratchPrefixOf(target);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring_view name = found.cFileName;
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix))
            ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

std::wstring scratchName(const std::wstring& target)
{
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}() ^ ::GetCurrentProcessId()};
    std::wstring name = folderOf(target) + scratchPrefixOf(target);
    for (int i = 0; i < 6; ++i)
        name += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
    return name;
}

/** The old file's owner is this process's user: a new file, made by this user, keeps it. */
bool ownedByThisUser(HANDLE old)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(old, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                          nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool same = false;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        alignas(TOKEN_USER) unsigned char buffer[256];
        DWORD length = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length))
            same = ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, owner);
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return same;
}

/** Gives the new file the old one's access rights, inherited from the folder or its own. */
bool copyRights(HANDLE old, HANDLE scratch)
{
    PACL rights = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &rights,
                          nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const bool copied = ::SetSecurityInfo(scratch, SE_FILE_OBJECT, which, nullptr, nullptr, rights,
                                          nullptr) == ERROR_SUCCESS;
    ::LocalFree(descriptor);
    return copied;
}

/**
 * Renames the open scratch file over the target with POSIX semantics (Windows 10 and later):
 * the one rename that succeeds while other programs hold the target open, as every waiting
 * writer does, and in which the name never goes missing. Older systems refuse it.
 */
bool renameOver(HANDLE scratch, const std::wstring& target)
{
    // FILE_RENAME_INFO with its Flags member, which headers for older systems lack.
    struct RenameInfo
    {
        DWORD flags;
        HANDLE rootDirectory;
        DWORD fileNameLength;
        WCHAR fileName[1];
    };
    constexpr DWORD kReplaceIfExists = 0x1;
    constexpr DWORD kPosixSemantics = 0x2;
    constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    std::wstring full(MAX_PATH, L'\0');
    const DWORD length =
        ::GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return false;
    full.resize(length);
    std::vector<unsigned char> buffer(sizeof(RenameInfo) + full.size() * sizeof(WCHAR));
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = kReplaceIfExists | kPosixSemantics;
    info->rootDirectory = nullptr;
    info->fileNameLength = static_cast<DWORD>(full.size() * sizeof(WCHAR));
    std::copy(full.begin(), full.end(), info->fileName);
    return ::SetFileInformationByHandle(scratch, kFileRenameInfoEx, info,
                                        static_cast<DWORD>(buffer.size()));
}

/**
 * Puts a new file holding `bytes` in the place of the old one, renamed over it so that the
 * name never goes missing. (ReplaceFileW would keep the rights by itself, but it moves the old
 * file away before the new one comes: another copy of the program finding no file would start
 * an empty one, and every record would be lost. Seen under Wine.) The new file takes the old
 * one's rights and attributes. Returns false, leaving the file untouched, where its owner or
 * rights cannot be kept, no scratch file can be made beside it (a folder that cannot be
 * written) or the system refuses the rename (Windows before 10; Wine): the caller then writes
 * in place, as Windows' own profile functions always do.
 */
bool replaceFile(const std::wstring& target, HANDLE old, DWORD attributes, const std::string& bytes)
{
    if (!ownedByThisUser(old))
        return false;
    std::wstring scratch;
    FileHandle file(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        scratch = scratchName(target);
        file = FileHandle(::CreateFileW(scratch.c_str(), GENERIC_WRITE | WRITE_DAC | DELETE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.isOpen() && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (!file.isOpen())
        return false;
    auto discard = [&] {
        file.close();
        ::DeleteFileW(scratch.c_str());
    };
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (attributes & kKept) ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
    if (!copyRights(old, file.get()) ||
        !::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic)) {
        discard();
        return false;
    }
    if (!writeAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
        discard();
        fail();
    }
    if (!renameOver(file.get(), target)) {
        discard();
        return false;
    }
    return file.close();
}

void storeLocked(const std::wstring& target, std::chrono::milliseconds lockWait,
                 const Rewrite& rewrite)
{
    BY_HANDLE_FILE_INFORMATION info{};
    const FileHandle file(openLocked(target, lockWait, info));
    const std::string updated = rewrite(readAll(file.get()));
    removeScratchFiles(target); // under the lock no other writer has one open
    // A file with other names would be split from them by a replacement.
    const bool replaceable = info.nNumberOfLinks == 1;
    if (!replaceable || !replaceFile(target, file.get(), info.dwFileAttributes, updated))
        writeInPlace(file.get(), updated);
}

} // namespace

bool rewriteLocked(const std::string& path, std::chrono::milliseconds lockWait,
                   const Rewrite& rewrite)
{
    try {
        storeLocked(wideFromUtf8(path), lockWait, rewrite);
        return true;
    } catch (const RewriteFailed&) {
        return false;
    }
}

} // namespace quarvel::core::platform
