// Several copies of the program storing records into one results file at the same moment.
#include "core/ansi_text.h"
#include "core/results_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

using namespace quarvel::core;
using quarvel::testing::TempFolder;

extern char** environ;

namespace {

TEST(ConcurrentWriters, NoEntryIsEverLost)
{
    constexpr int kWriters = 8;
    constexpr int kNames = 20;
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    const std::string section = ansiFromUtf8("成绩记录");
    // A file large enough that a read-modify-write takes a while.
    std::string base = "[" + section + "]\r\n";
    for (int n = 0; n < 20000; ++n)
        base += "OLD" + std::to_string(n) + "=1;1;0;1\r\n";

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
        const std::string content = folder.read("Note.ini");
        ASSERT_TRUE(content.starts_with(base)) << "the old entries are whole and in place";
        for (int w = 0; w < kWriters; ++w)
            for (int n = 0; n < kNames; ++n) {
                const std::string line = "\r\nW" + std::to_string(w) + "N" + std::to_string(n) +
                                         "=" + std::to_string(n) + ";1;0;1\r\n";
                const std::size_t at = content.find(line);
                ASSERT_NE(at, std::string::npos) << line;
                EXPECT_EQ(content.find(line, at + 1), std::string::npos) << "twice: " << line;
            }
        EXPECT_EQ(
            content.size(), base.size() + [&] {
                std::size_t added = 0;
                for (int w = 0; w < kWriters; ++w)
                    for (int n = 0; n < kNames; ++n)
                        added += ("W" + std::to_string(w) + "N" + std::to_string(n) + "=" +
                                  std::to_string(n) + ";1;0;1\r\n")
                                     .size();
                return added;
            }());
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(folder.folder()))
            ++files;
        EXPECT_EQ(files, 1u);
    }
}

} // namespace
