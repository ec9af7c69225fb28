// The file descriptor owner: each descriptor closed once, by its last owner, and never one of
// another file that was opened under the same number in between.
#include "core/file_descriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using quarvel::core::FileDescriptor;

namespace {

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(FileDescriptor, TheLastOwnerClosesOnce)
{
    const int fd = openNull();
    ASSERT_GE(fd, 0);
    {
        FileDescriptor first(fd);
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.isOpen());
        EXPECT_EQ(second.get(), fd);
        FileDescriptor third;
        third = std::move(second);
        EXPECT_TRUE(isOpen(fd));
    }
    EXPECT_FALSE(isOpen(fd));
}

TEST(FileDescriptor, ReleasedIsLeftOpen)
{
    int fd = -1;
    {
        FileDescriptor owner(openNull());
        fd = owner.release();
        EXPECT_FALSE(owner.isOpen());
    }
    EXPECT_TRUE(isOpen(fd));
    ::close(fd);
}

TEST(FileDescriptor, ResetClosesTheOldAndKeepsErrno)
{
    const int old = openNull();
    FileDescriptor owner(old);
    errno = ENOSPC;
    owner.reset(openNull());
    EXPECT_EQ(errno, ENOSPC) << "a failure's reason survives the cleaning up";
    EXPECT_NE(owner.get(), old);
    EXPECT_FALSE(isOpen(old));
    EXPECT_TRUE(owner.isOpen());
}

TEST(FileDescriptor, CloseSaysHowItWent)
{
    FileDescriptor owner(openNull());
    const int fd = owner.get();
    EXPECT_TRUE(owner.close());
    EXPECT_FALSE(owner.isOpen());
    EXPECT_FALSE(isOpen(fd));
    EXPECT_TRUE(owner.close()) << "nothing left to close";
    FileDescriptor bad(1 << 20); // no such descriptor
    errno = 0;
    EXPECT_FALSE(bad.close());
    EXPECT_EQ(errno, EBADF);
}

} // namespace
