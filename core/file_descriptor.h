// An open file descriptor owned by one object, closed once on every way out.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace quarvel::core {

/**
 * Owns a file descriptor (-1: none) and closes it when it goes, so that no early return or
 * exception leaks one. Move-only: two owners would close it twice, the second time perhaps
 * another file's that was opened in between.
 */
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) noexcept : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }

    /** Gives the descriptor up without closing it. */
    int release() noexcept { return std::exchange(m_fd, -1); }

    /**
     * Closes the descriptor held, if any, and holds `fd`. errno is kept: a caller that failed
     * reads it after letting go of the file.
     */
    void reset(int fd = -1) noexcept
    {
        if (m_fd >= 0) {
            const int error = errno;
            ::close(m_fd);
            errno = error;
        }
        m_fd = fd;
    }

    /**
     * Closes now and says whether that went well (errno tells why not): a file written through
     * the descriptor may report a failed write only here.
     */
    bool close() noexcept { return m_fd < 0 || ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

} // namespace quarvel::core
