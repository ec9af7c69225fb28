// One copy of the program on a folder follows the rounds: the lock a second copy finds held.
#include "hall/contest_settings.h"
#include "hall/round_watch_lock.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace quarvel;
using quarvel::testing::TempFolder;

TEST(RoundWatchLock, OneCopyOnAFolderFollowsTheRoundsUntilItLetsGo)
{
    TempFolder folder;
    EXPECT_EQ(hall::RoundWatchLock::take(folder.folder()), nullptr) << "no Contest.ini: no hall";
    folder.write(hall::kContestFileName, "[Contest]\r\n");

    auto first = hall::RoundWatchLock::take(folder.folder());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(hall::RoundWatchLock::take(folder.folder()), nullptr) << "a second copy";

    // Another process, as a second copy of the program is.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(hall::RoundWatchLock::take(folder.folder()) ? 1 : 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process took it";

    first.reset();
    EXPECT_NE(hall::RoundWatchLock::take(folder.folder()), nullptr) << "let go, it is free again";
}
