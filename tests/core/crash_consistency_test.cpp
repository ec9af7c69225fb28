// A writer killed at any moment leaves the results file as it was before or after one write.
#include "core/ansi_text.h"
#include "core/ini_text.h"
#include "core/results_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarvel::core;
using quarvel::testing::TempFolder;

extern char** environ;

namespace {

TEST(CrashConsistency, KilledWriterLeavesAWholeFile)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    const AnsiString section = ansiFromUtf8("成绩记录");
    const std::string base = "; kept by hand\r\n[Other]\r\nx=1\r\n\r\n[" + section +
                             "]\r\nB02=5;5;0;1\r\nA01=0\r\nC03=" + ansiFromUtf8("张三") + "\r\n";
    folder.write("Note.ini", base);

    std::mt19937 random(2024);
    long next = 1;
    int interrupted = 0;
    auto spawnWriter = [&] {
        std::string first = std::to_string(next);
        char* args[] = {const_cast<char*>(RESULTS_WRITER_CHILD), const_cast<char*>(path.c_str()),
                        first.data(), nullptr};
        pid_t child = 0;
        EXPECT_EQ(::posix_spawn(&child, RESULTS_WRITER_CHILD, nullptr, nullptr, args, environ), 0);
        return child;
    };

    // How long a writer takes to start and store its first record on this machine (a
    // sanitizer build starts much slower): the kills fall around and after that moment.
    const auto started = std::chrono::steady_clock::now();
    const pid_t probe = spawnWriter();
    while (folder.read("Note.ini").find("A01=0\r") != std::string::npos &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        ::usleep(200);
    const auto startup = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    ::kill(probe, SIGKILL);
    ::waitpid(probe, nullptr, 0);
    folder.write("Note.ini", base);

    for (int kill = 0; kill < 200; ++kill) {
        const pid_t child = spawnWriter();
        ::usleep(static_cast<useconds_t>(startup / 2 +
                                         static_cast<long>(random() % (2 * startup + 4000))));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        interrupted += WIFSIGNALED(status) ? 1 : 0;

        const std::string content = folder.read("Note.ini");
        const std::size_t at = content.find("A01=");
        ASSERT_NE(at, std::string::npos) << "after kill " << kill;
        const std::string value = content.substr(at + 4, content.find('\r', at) - at - 4);
        // The whole file is exactly the state after the write of that value: nothing torn,
        // every other section and entry in place.
        ASSERT_EQ(content, withProfileString(base, section, "A01", value)) << "after kill " << kill;
        next = std::stol(value) + 1;
    }
    EXPECT_GT(interrupted, 150);
    EXPECT_GT(next, 1) << "the writer never got a record through";

    // Whatever the kills left beside the file, the next write leaves the file alone.
    writeProfileString(path, section, "A01", "7");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.folder()))
        ++files;
    EXPECT_EQ(files, 1u);
    // The oracle above is the writer itself; this fixed file catches a fault of the layout.
    EXPECT_EQ(folder.read("Note.ini"),
              "; kept by hand\r\n[Other]\r\nx=1\r\n\r\n[" + section +
                  "]\r\nB02=5;5;0;1\r\nA01=7\r\nC03=" + ansiFromUtf8("张三") + "\r\n");
}

} // namespace
