// The results file: the profile API's layout and behaviour, written atomically.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/results_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace quarvel::core;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

struct WriteCase
{
    const char* name;
    std::string before;
    AnsiString section, key, value;
    std::string after;
};

TEST(ResultsFile, WritesAsTheProfileApiDoes)
{
    const AnsiString s = A("成绩记录");
    const WriteCase cases[] = {
        {"nominal: new file", "", s, "A01", "87;92;1;10", "[" + s + "]\r\nA01=87;92;1;10\r\n"},
        {"nominal: replaces in place", "[" + s + "]\r\nA01=1;1;0;1\r\nB02=2;2;0;1\r\n", s, "A01",
         "5;5;0;1", "[" + s + "]\r\nA01=5;5;0;1\r\nB02=2;2;0;1\r\n"},
        {"nominal: new key after the last entry of its section",
         "[" + s + "]\r\nA01=1\r\n\r\n[Other]\r\nk=v\r\n", s, "B02", "2",
         "[" + s + "]\r\nA01=1\r\nB02=2\r\n\r\n[Other]\r\nk=v\r\n"},
        {"nominal: new section at the end without a blank line",
         "; hand-made\r\n[Other]\r\nk=v\r\n", s, "A01", "1",
         "; hand-made\r\n[Other]\r\nk=v\r\n[" + s + "]\r\nA01=1\r\n"},
        {"nominal: key and section found regardless of ASCII case", "[Scores]\r\nabc=1\r\n",
         "SCORES", "ABC", "2", "[Scores]\r\nABC=2\r\n"},
        {"nominal: blanks around names are dropped, the value is kept", "[S]\r\n  k  = old\r\n",
         " S ", " k ", " new ", "[S]\r\nk= new \r\n"},
        {"nominal: other lines kept byte for byte", "[S]\nx = 1 \n;c\n\n[T]\r\n", "S", "x", "2",
         "[S]\nx=2\r\n;c\n\n[T]\r\n"},
        {"nominal: no final line end", "[S]\r\na=1", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        {"robustness: a last line ending in a lone CR", "[S]\r\na=1\r", "S", "b", "2",
         "[S]\r\na=1\r\r\nb=2\r\n"},
        {"nominal: no final line end, new section", "[S]\r\na=1", "T", "b", "2",
         "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        {"nominal: the first of two equal sections", "[S]\r\na=1\r\n[S]\r\na=2\r\n", "S", "a", "3",
         "[S]\r\na=3\r\n[S]\r\na=2\r\n"},
        {"nominal: a byte-order mark before the first section", "\xEF\xBB\xBF[S]\r\na=1\r\n", "S",
         "a", "2", "\xEF\xBB\xBF[S]\r\na=2\r\n"},
        {"mended: line breaks and NUL in the name and value become blanks", "", "S",
         std::string("a\r\nb", 4), std::string("1\n2\0", 4), "[S]\r\na  b=1 2 \r\n"},
        // ａ (A3E1) and Ａ (A3C1): full-width letters are two-byte characters, not folded.
        {"nominal: full-width letters are distinct names", "[S]\r\n" + A("ａ") + "=1\r\n", "S",
         A("Ａ"), "2", "[S]\r\n" + A("ａ") + "=1\r\n" + A("Ａ") + "=2\r\n"},
        // 荷 is 0xBA 0xC9: its trail byte is no letter 'I' to fold, nor 0xBA 0xE9 (洪) its match.
        {"nominal: trail bytes are never folded", "[S]\r\n" + A("洪") + "=1\r\n", "S", A("荷"), "2",
         "[S]\r\n" + A("洪") + "=1\r\n" + A("荷") + "=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withProfileString(c.before, c.section, c.key, c.value), c.after);
    }
}

TEST(ResultsFile, CreatesTheFileAndKeepsHandEditedSections)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    writeProfileString(path, "S", "A01", "1");
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\nA01=1\r\n");
    folder.write("Note.ini", "[Hand]\r\nnote=kept\r\n[S]\r\nA01=1\r\n");
    writeProfileString(path, "S", "B02", "2");
    EXPECT_EQ(folder.read("Note.ini"), "[Hand]\r\nnote=kept\r\n[S]\r\nA01=1\r\nB02=2\r\n");
}

TEST(ResultsFile, ReplacesTheFileAtomicallyKeepingItsMode)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    folder.write("Note.ini", "[S]\r\na=1\r\n");
    ::chmod(path.c_str(), 0640);
    struct stat before
    {
    };
    ::stat(path.c_str(), &before);
    writeProfileString(path, "S", "a", "2");
    struct stat after
    {
    };
    ::stat(path.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.folder()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

TEST(ResultsFile, RefusesWhatCannotBeWritten)
{
    TempFolder folder;
    folder.write("ro.ini", "[S]\r\na=1\r\n");
    std::filesystem::permissions(folder.path("ro.ini"), std::filesystem::perms::owner_read);
    std::filesystem::create_directory(folder.path("dir.ini"));
    for (const std::string name : {"missing/Note.ini", "ro.ini", "dir.ini"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.path(name);
        try {
            writeProfileString(path, "S", "a", "2");
            FAIL() << "written";
        } catch (const EIniFileError& error) {
            EXPECT_EQ(error.message(), "Unable to write to " + path);
        }
    }
    EXPECT_EQ(folder.read("ro.ini"), "[S]\r\na=1\r\n") << "even root leaves a read-only file alone";
}

} // namespace
