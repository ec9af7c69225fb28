// Hostile and broken input: each gives the error its file kind names, or loads as it should,
// and none crashes or hangs.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/ini_text.h"
#include "core/results_file.h"
#include "core/rtf_reader.h"
#include "core/text_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace quarvel::core;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

TEST(BadInput, SampleFilesLoadAsTheyShould)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"robustness: empty file", "", ""},
        {"robustness: binary with NUL bytes kept byte for byte", std::string("a\0b\0\n", 5),
         std::string("a\0b\0\r\n", 6)},
        {"robustness: invalid code page 936 kept byte for byte",
         "\x81\x20\xFF"
         "a",
         "\x81\x20\xFF"
         "a"},
        {"robustness: truncated lead byte at the end", "ab\xD6", "ab\xD6"},
        {"robustness: RTF font table without fonts", "{\\rtf1{\\fonttbl}\\f9 x}", "x"},
        {"robustness: RTF with unterminated groups", "{\\rtf1{{{ text", " text"},
        {"robustness: RTF with a huge bin", "{\\rtf1 a\\bin4000000000 b}", "a"},
        {"robustness: RTF with out-of-range unicode", "{\\rtf1\\u70000?\\u-40000?ok}", "ok"},
        {"robustness: RTF with an unknown code page", "{\\rtf1\\ansicpg99999 \\'41b}", "Ab"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("sample.txt", c.bytes);
        const RichText loaded = loadTextFile(folder.path("sample.txt"));
        EXPECT_EQ(loaded.text, c.text);
    }
}

TEST(BadInput, DeepAndLargeFilesLoad)
{
    TempFolder folder;
    folder.write("deep.rtf",
                 "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}') + "}");
    EXPECT_EQ(loadTextFile(folder.path("deep.rtf")).text, "x");

    // Up to the cap a sample loads whole; beyond it, it is refused at once, naming file and cap.
    const std::string line = A("打字测试") + "typing\n";
    std::string big;
    while (big.size() + line.size() <= kLargestTextFile)
        big += line;
    folder.write("big.txt", big);
    EXPECT_EQ(loadTextFile(folder.path("big.txt")).text.size(),
              big.size() + big.size() / line.size());
    folder.write("huge.txt", big + std::string(line.size(), 'x'));
    try {
        loadTextFile(folder.path("huge.txt"));
        FAIL() << "loaded";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.message(), A("文件\"") + folder.path("huge.txt") +
                                       A("\"太大,无法打开:范文和通知文件不能超过4 MB"));
    }
}

TEST(BadInput, SamplePathsThatAreNoFile)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.path("dir.txt"));
#ifndef _WIN32 // symbolic links and named pipes in a folder are POSIX's
    std::filesystem::create_symlink(folder.path("nowhere"), folder.path("dangling.txt"));
    ASSERT_EQ(::mkfifo(folder.path("pipe.txt").c_str(), 0644), 0);
#endif
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.txt", "No such file or directory"},
        {"dir.txt", "Is a directory"},
#ifndef _WIN32
        {"dangling.txt", "No such file or directory"},
        {"pipe.txt", "Not a regular file"}, // a named pipe would otherwise block the start
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loadTextFile(folder.path(c.name));
            FAIL() << "loaded";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.message(),
                      "Cannot open file \"" + folder.path(c.name) + "\". " + c.reason);
        }
    }
}

TEST(BadInput, ResultsFilesOfEveryShape)
{
    const AnsiString s = A("成绩记录");
    const std::string head = "[" + s + "]";
    struct Case
    {
        const char* name;
        std::string before;
        AnsiString key;
        std::string after;
    };
    const Case cases[] = {
        {"robustness: LF-only lines", head + "\nB=1\n", "A", head + "\nB=1\nA=v\r\n"},
        {"robustness: no final line end", head + "\r\nB=1", "A", head + "\r\nB=1\r\nA=v\r\n"},
        {"robustness: the section twice, the first one holds", head + "\r\nA=1\r\n" + head + "\r\n",
         "A", head + "\r\nA=v\r\n" + head + "\r\n"},
        {"robustness: name with an equals sign", "", "a=b", head + "\r\na=b=v\r\n"},
        {"robustness: name with brackets", "", "[x]", head + "\r\n[x]=v\r\n"},
        {"robustness: name with a semicolon", "", ";x", head + "\r\n;x=v\r\n"},
        {"robustness: blanks around the name", "", "  A  ", head + "\r\nA=v\r\n"},
        {"robustness: name beyond GBK keeps its GB18030 bytes", "", A("𠀀"),
         head + "\r\n" + A("𠀀") + "=v\r\n"},
        {"robustness: CR and LF in the name", "", "A\r\nB", head + "\r\nA  B=v\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withProfileString(c.before, s, c.key, "v"), c.after);
    }
}

TEST(BadInput, LargeResultsFiles)
{
    const AnsiString s = A("成绩记录");
    std::string many = "[" + s + "]\r\n";
    for (int n = 0; n < 10000; ++n)
        many += "T" + std::to_string(n) + "=1;1;0;1\r\n";
    const std::string replaced = withProfileString(many, s, "T9999", "2;2;0;1");
    EXPECT_EQ(replaced.size(), many.size());
    EXPECT_NE(replaced.find("T9999=2;2;0;1\r\n"), std::string::npos);
    EXPECT_EQ(withProfileString(many, s, "NEW", "v"), many + "NEW=v\r\n");

    const std::string longLine = "[Other]\r\nk=" + std::string(1 << 20, 'x') + "\r\n";
    EXPECT_EQ(withProfileString(longLine, s, "A", "v"), longLine + "[" + s + "]\r\nA=v\r\n");

    TempFolder folder;
    folder.write("Note.ini", many);
    writeProfileString(folder.path("Note.ini"), s, "T5000", "9;9;0;1");
    EXPECT_NE(folder.read("Note.ini").find("T5000=9;9;0;1\r\nT5001="), std::string::npos);
}

} // namespace
