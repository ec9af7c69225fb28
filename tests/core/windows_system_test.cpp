// What the Win32 side of the platform layer asks of the system: the program's own folder, the
// machine's name, random ids, upper case.
#include "core/host_name.h"
#include "core/platform/win32/wide_text.h"
#include "core/program_folder.h"
#include "core/random_uuid.h"
#include "core/text_case.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>

using namespace quarvel::core;

namespace {

TEST(WindowsSystem, TheProgramFolderHoldsTheRunningProgram)
{
    const std::string folder = programFolder();
    ASSERT_TRUE(folder.ends_with("/"));
    EXPECT_EQ(folder.find('\\'), std::string::npos) << "split at '/' as the core splits paths";
    const std::wstring self = platform::wideFromUtf8(folder + "core_tests.exe");
    EXPECT_NE(::GetFileAttributesW(self.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
}

TEST(WindowsSystem, HostNameAndRandomIds)
{
    EXPECT_FALSE(hostName().empty());
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        const std::string id = randomUuid();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u);
}

TEST(WindowsSystem, UpperCaseBeyondAscii)
{
    EXPECT_EQ(upperCased(U"aé\uFF41\u03B1\u0434\U00010428"), U"AÉ\uFF21\u0391\u0414\U00010400");
    // Beyond Unicode (how a byte that forms no character is held) and half a pair stay.
    const std::u32string outside{char32_t{0x110061}, char32_t{0xD800}};
    EXPECT_EQ(upperCased(outside), outside);
}

} // namespace
