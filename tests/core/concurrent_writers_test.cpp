// Several copies of the program storing records into one results file at the same moment.
#include "core/ansi_text.h"
#include "core/results_file.h"
#include "tests/support/results_writers.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

using namespace quarvel::core;
using quarvel::testing::crowdedResults;
using quarvel::testing::expectEveryEntryOnce;
using quarvel::testing::TempFolder;

extern char** environ;

namespace {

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
