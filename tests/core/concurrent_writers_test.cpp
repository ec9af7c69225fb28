// Several copies of the program storing records into one results file at the same moment.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/file_descriptor.h"
#include "core/results_file.h"
#include "tests/support/results_writers.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quarvel::core;
using quarvel::testing::crowdedResults;
using quarvel::testing::expectEveryEntryOnce;
using quarvel::testing::TempFolder;

extern char** environ;

namespace {

pid_t spawnWriter(std::vector<std::string> arguments)
{
    std::vector<char*> args = {const_cast<char*>(RESULTS_WRITER_CHILD)};
    for (std::string& argument : arguments)
        args.push_back(argument.data());
    args.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, RESULTS_WRITER_CHILD, nullptr, nullptr, args.data(), environ),
              0);
    return child;
}

bool endedWell(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/** Waits until another process holds the file's lock, as the writer child takes it. */
void waitUntilLockedElsewhere(const std::string& path)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        FileDescriptor probe(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(probe.get(), 0);
        if (::flock(probe.get(), LOCK_EX | LOCK_NB) != 0)
            return;
        ::flock(probe.get(), LOCK_UN);
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the child never took the lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ConcurrentWriters, TwoCopiesOnABigResultsFileWaitForEachOthersRewrite)
{
    // Each rewrite of a 9 MB file outlasts the copies' lock wait by far; neither gives up on
    // the other while the other gets on with it.
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    std::string base = "[" + ansiFromUtf8("成绩记录") + "]\r\n";
    for (int n = 0; n < 500000; ++n)
        base += "OLD" + std::to_string(n) + "=1;1;0;1\r\n";
    folder.write("Note.ini", base);
    const pid_t first = spawnWriter({path, "--names", "W0N", "2", "100"});
    const pid_t second = spawnWriter({path, "--names", "W1N", "2", "100"});
    EXPECT_TRUE(endedWell(first));
    EXPECT_TRUE(endedWell(second));
    quarvel::testing::expectEveryEntryOnce(folder.read("Note.ini"), base, 2, 2);
}

TEST(ConcurrentWriters, AHolderAtWorkIsWaitedForPastTheLockWait)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    folder.write("Note.ini", "[S]\r\na=1\r\n");
    const pid_t holder = spawnWriter({"--hold", path, "busy", "1500"});
    waitUntilLockedElsewhere(path);
    EXPECT_NO_THROW(writeProfileString(path, "S", "b", "2", std::chrono::milliseconds(200)));
    EXPECT_TRUE(endedWell(holder));
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(ConcurrentWriters, AHolderThatGetsNowhereIsGivenUpOnAtTheLockWait)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    folder.write("Note.ini", "[S]\r\na=1\r\n");
    const pid_t holder = spawnWriter({"--hold", path, "idle"});
    waitUntilLockedElsewhere(path);
    EXPECT_THROW(writeProfileString(path, "S", "b", "2", std::chrono::milliseconds(200)),
                 EIniFileError);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\na=1\r\n");
    writeProfileString(path, "S", "b", "2", std::chrono::milliseconds(200));
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(ConcurrentWriters, NoEntryIsEverLost)
{
    constexpr int kWriters = 8;
    constexpr int kNames = 20;
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    const std::string base = crowdedResults();

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        folder.write("Note.ini", base);
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            std::string prefix = "W" + std::to_string(w) + "N";
            std::string count = std::to_string(kNames);
            char* args[] = {const_cast<char*>(RESULTS_WRITER_CHILD),
                            const_cast<char*>(path.c_str()),
                            const_cast<char*>("--names"),
                            prefix.data(),
                            count.data(),
                            nullptr};
            pid_t child = 0;
            ASSERT_EQ(::posix_spawn(&child, RESULTS_WRITER_CHILD, nullptr, nullptr, args, environ),
                      0);
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        expectEveryEntryOnce(folder.read("Note.ini"), base, kWriters, kNames);
        if (::testing::Test::HasFatalFailure())
            return;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(folder.folder()))
            ++files;
        EXPECT_EQ(files, 1u);
    }
}

} // namespace
