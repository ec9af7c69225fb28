// The results file: the profile API's layout and behaviour, its encodings, and how the file
// itself is written (atomically, locked, keeping what the file is).
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/file_descriptor.h"
#include "core/ini_text.h"
#include "core/results_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quarvel::core;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

/** UTF-16 LE bytes of a UTF-8 text of the BMP, as Notepad saves "Unicode". */
std::string U16(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        unsigned unit = length == 1 ? b : length == 2 ? (b & 0x1F) : (b & 0x0F);
        for (int k = 1; k < length; ++k)
            unit = (unit << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
        i += static_cast<std::size_t>(length);
    }
    return out;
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
        {"mended: a replaced key keeps the spelling in the file", "[Scores]\r\nabc=1\r\n", "SCORES",
         "ABC", "2", "[Scores]\r\nabc=2\r\n"},
        {"nominal: blanks around names are dropped, the value is kept", "[S]\r\n  k  = old\r\n",
         " S ", " k ", " new ", "[S]\r\nk= new \r\n"},
        {"nominal: other lines kept byte for byte", "[S]\nx = 1 \n;c\n\n[T]\r\n", "S", "x", "2",
         "[S]\nx=2\r\n;c\n\n[T]\r\n"},
        {"nominal: no final line end", "[S]\r\na=1", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        // Windows takes a CR as a line end only before LF too: the lone CR stays in the line.
        {"robustness: a last line ending in a lone CR", "[S]\r\na=1\r", "S", "b", "2",
         "[S]\r\na=1\r\r\nb=2\r\n"},
        {"nominal: no final line end, new section", "[S]\r\na=1", "T", "b", "2",
         "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        {"nominal: the first of two equal sections", "[S]\r\na=1\r\n[S]\r\na=2\r\n", "S", "a", "3",
         "[S]\r\na=3\r\n[S]\r\na=2\r\n"},
        {"mended: line breaks and NUL in the name and value become blanks", "", "S",
         std::string("a\r\nb", 4), std::string("1\n2\0", 4), "[S]\r\na  b=1 2 \r\n"},
        {"mended: vertical tab and form feed before a section are blanks", "\v\f[S]\r\na=1\r\n",
         "S", "b", "2", "\v\f[S]\r\na=1\r\nb=2\r\n"},
        {"mended: full-width letters equal ignoring case", "[S]\r\n" + A("ａ０１") + "=1\r\n", "S",
         A("Ａ０１"), "2", "[S]\r\n" + A("ａ０１") + "=2\r\n"},
        {"mended: Greek and Cyrillic letters equal ignoring case",
         "[S]\r\n" + A("α") + "=1\r\n" + A("д") + "=1\r\n", "S", A("Д"), "2",
         "[S]\r\n" + A("α") + "=1\r\n" + A("д") + "=2\r\n"},
        {"mended: a section found ignoring Unicode case", "[" + A("ｓ") + "]\r\na=1\r\n", A("Ｓ"),
         "a", "2", "[" + A("ｓ") + "]\r\na=2\r\n"},
        // 荷 is 0xBA 0xC9: its trail byte is no letter 'I' to fold, nor 0xBA 0xE9 (洪) its match.
        {"nominal: trail bytes are never folded", "[S]\r\n" + A("洪") + "=1\r\n", "S", A("荷"), "2",
         "[S]\r\n" + A("洪") + "=1\r\n" + A("荷") + "=2\r\n"},
        {"robustness: two different bad bytes are different names", "[S]\r\n\x81=1\r\n", "S",
         "\xFF", "2", "[S]\r\n\x81=1\r\n\xFF=2\r\n"},
        {"mended: UTF-8 with a byte-order mark stays UTF-8",
         "\xEF\xBB\xBF[成绩记录]\r\n张三=1;1;0;1\r\n", s, A("张三"), "2;2;0;1",
         "\xEF\xBB\xBF[成绩记录]\r\n张三=2;2;0;1\r\n"},
        {"mended: UTF-8 file, new name", "\xEF\xBB\xBF[成绩记录]\r\n", s, A("李四"), "3",
         "\xEF\xBB\xBF[成绩记录]\r\n李四=3\r\n"},
        {"mended: UTF-8 saved by hand without a mark stays UTF-8, as the board reads it",
         "[成绩记录]\r\n张三=1;1;0;1\r\n", s, A("张三"), "2;2;0;1",
         "[成绩记录]\r\n张三=2;2;0;1\r\n"},
        {"mended: UTF-8 without a mark, a new name in UTF-8", "[成绩记录]\r\n张三=1\r\n", s,
         A("李四"), "3", "[成绩记录]\r\n张三=1\r\n李四=3\r\n"},
        {"nominal: code page 936 without a mark stays code page 936", A("[成绩记录]\r\n张三=1\r\n"),
         s, A("李四"), "3", A("[成绩记录]\r\n张三=1\r\n李四=3\r\n")},
        {"mended: UTF-16 LE file is written in UTF-16 LE",
         "\xFF\xFE" + U16("[成绩记录]\r\n张三=1\r\n"), s, A("张三"), "2",
         "\xFF\xFE" + U16("[成绩记录]\r\n张三=2\r\n")},
        {"mended: UTF-16 LE file holding only its mark", "\xFF\xFE", s, "A01", "1",
         "\xFF\xFE" + U16("[成绩记录]\r\nA01=1\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withProfileString(c.before, c.section, c.key, c.value), c.after);
    }
}

TEST(ResultsFile, FindsSectionsAndKeysAsTheProfileApiDoes)
{
    const WriteCase cases[] = {
        {"robustness: a lone CR ends no line, so the key after it is not found", "[S]\ra=1\r\n",
         "S", "a", "2", "[S]\ra=1\r\na=2\r\n"},
        {"robustness: a section line without its bracket", "[S\r\na=1\r\n", "S", "a", "2",
         "[S\r\na=2\r\n"},
        {"nominal: blanks inside the brackets and text after them", "[ S ] x\r\na=1\r\n", "S", "a",
         "2", "[ S ] x\r\na=2\r\n"},
        {"nominal: a section line after blanks ends the section", "[S]\r\na=1\r\n  [T]\r\nb=1\r\n",
         "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n  [T]\r\nb=1\r\n"},
        {"nominal: a new key goes before the blank lines", "[S]\r\na=1\r\n \t\r\n\r\n[T]\r\n", "S",
         "b", "2", "[S]\r\na=1\r\nb=2\r\n \t\r\n\r\n[T]\r\n"},
        {"nominal: a line with no key is an entry all the same", "[S]\r\njunk\r\n\r\n", "S", "b",
         "2", "[S]\r\njunk\r\nb=2\r\n\r\n"},
        {"nominal: a comment is a line like any other", "[S]\r\n;a=1\r\n", "S", "b", "2",
         "[S]\r\n;a=1\r\nb=2\r\n"},
        {"nominal: the first of two equal keys", "[S]\r\na=1\r\na=2\r\n", "S", "a", "3",
         "[S]\r\na=3\r\na=2\r\n"},
        {"nominal: a value holding =", "[S]\r\na=b=c\r\n", "S", "a", "2", "[S]\r\na=2\r\n"},
        {"nominal: a key before any section is no section's", "a=1\r\n[S]\r\n", "S", "a", "2",
         "a=1\r\n[S]\r\na=2\r\n"},
        {"nominal: a key between blanks of every kind", "[S]\r\n\v\t a \f= 1\r\n", "S", "a", "2",
         "[S]\r\na=2\r\n"},
        {"robustness: an empty section name", "[]\r\n", "", "a", "1", "[]\r\na=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withProfileString(c.before, c.section, c.key, c.value), c.after);
    }
}

TEST(ResultsFile, NamesThatReadBackAsThemselves)
{
    const struct
    {
        const char* name;
        bool readsBack;
    } cases[] = {
        {"A01", true},   {"张三", true},    {"a b", true},  {"a]", true},   {"x;y", true},
        {"  A01", true}, {"[其他]", false}, {" [x", false}, {"a=b", false}, {";x", false},
        {"   ", false},  {"\t", false},     {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyReadsBack(A(c.name)), c.readsBack);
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

std::size_t filesIn(const TempFolder& folder)
{
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.folder()))
        ++files;
    return files;
}

TEST(ResultsFile, AReaderNeverSeesAHalfFileAndTheModeIsKept)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    std::string base = "[S]\r\n";
    for (int n = 0; n < 20000; ++n)
        base += "K" + std::to_string(n) + "=1;1;0;1\r\n";
    folder.write("Note.ini", base);
    ::chmod(path.c_str(), 0640);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = folder.read("Note.ini");
            if (seen.size() < base.size() || !seen.ends_with("\r\n"))
                ++torn;
        }
    });
    for (int round = 0; round < 50; ++round)
        writeProfileString(path, "S", "K" + std::to_string(round * 97),
                           std::to_string(round) + ";99;0;1");
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    struct stat after
    {
    };
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(folder), 1u) << "no scratch file left behind";
}

TEST(ResultsFile, RefusesWhatCannotBeWritten)
{
    TempFolder folder;
    folder.write("ro.ini", "[S]\r\na=1\r\n");
    std::filesystem::permissions(folder.path("ro.ini"), std::filesystem::perms::owner_read);
    std::filesystem::create_directory(folder.path("dir.ini"));
    ASSERT_EQ(::mkfifo(folder.path("pipe.ini").c_str(), 0644), 0);
    for (const std::string name : {"missing/Note.ini", "ro.ini", "dir.ini", "pipe.ini"}) {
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

TEST(ResultsFile, LinksStayLinks)
{
    TempFolder folder;
    folder.write("shared/Note.ini", "[S]\r\na=1\r\n");
    folder.write("other.ini", "[S]\r\na=1\r\n");
    std::filesystem::create_symlink("shared/Note.ini", folder.path("Note.ini"));
    ASSERT_EQ(::link(folder.path("other.ini").c_str(), folder.path("hard.ini").c_str()), 0);

    writeProfileString(folder.path("Note.ini"), "S", "b", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("Note.ini")));
    EXPECT_EQ(folder.read("shared/Note.ini"), "[S]\r\na=1\r\nb=2\r\n");

    writeProfileString(folder.path("hard.ini"), "S", "b", "2");
    EXPECT_EQ(folder.read("other.ini"), "[S]\r\na=1\r\nb=2\r\n") << "written in place";
    EXPECT_EQ(std::filesystem::hard_link_count(folder.path("other.ini")), 2u);
}

TEST(ResultsFile, ALockHeldTooLongIsReportedNotWaitedOn)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    folder.write("Note.ini", "[S]\r\na=1\r\n");
    FileDescriptor holder(::open(path.c_str(), O_RDWR));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
    EXPECT_THROW(writeProfileString(path, "S", "b", "2", std::chrono::milliseconds(100)),
                 EIniFileError);
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\na=1\r\n");
    holder.reset();
    writeProfileString(path, "S", "b", "2", std::chrono::milliseconds(100));
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(ResultsFile, AReplacementGrowingBesideTheFileIsWaitedForPastTheLockWait)
{
    // The holder here is this process, whose own time says nothing: the file it writes beside
    // the results file is all there is to see, as of another system's writer.
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    folder.write("Note.ini", "[S]\r\na=1\r\n");
    FileDescriptor holder(::open(path.c_str(), O_RDWR));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
    std::atomic<bool> stored = false;
    std::thread waiting([&] {
        writeProfileString(path, "S", "b", "2", std::chrono::milliseconds(300));
        stored = true;
    });
    {
        std::ofstream replacement(folder.path(scratchPrefix(path) + "grow01"), std::ios::binary);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        while (std::chrono::steady_clock::now() < until) {
            replacement << std::string(512, 'x') << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_FALSE(stored) << "stored while the lock was held";
    holder.reset();
    waiting.join();
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(ResultsFile, ScratchFilesOfAKilledWriterAreRemovedByTheNextWrite)
{
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    folder.write("Note.ini", "[S]\r\na=1\r\n");
    folder.write(scratchPrefix(path) + "ab12cd", std::string(1000, 'x'));
    folder.write("Note.ini.backup", "kept: not ours");
    writeProfileString(path, "S", "a", "2");
    EXPECT_FALSE(std::filesystem::exists(folder.path(scratchPrefix(path) + "ab12cd")));
    EXPECT_TRUE(std::filesystem::exists(folder.path("Note.ini.backup")));
    EXPECT_EQ(filesIn(folder), 2u);
}

/** Runs `body` in a child process as the unprivileged user `nobody`; returns its exit code. */
int asNobody(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

int storeExitCode(const std::string& path)
{
    try {
        writeProfileString(path, "S", "b", "2");
        return 0;
    } catch (const EIniFileError&) {
        return 1;
    }
}

TEST(ResultsFile, AccessRightsOwnerAndGroupAreTheFilesOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    TempFolder folder;
    ::chmod(folder.folder().c_str(), 0777); // a shared lab folder

    // A file the account may not write is never replaced, even in a folder it may write.
    folder.write("root.ini", "[S]\r\na=1\r\n");
    ::chmod(folder.path("root.ini").c_str(), 0644);
    EXPECT_EQ(asNobody([&] { return storeExitCode(folder.path("root.ini")); }), 1);
    struct stat info
    {
    };
    ::stat(folder.path("root.ini").c_str(), &info);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(folder.read("root.ini"), "[S]\r\na=1\r\n");

    // Root writing a typist's file keeps it the typist's.
    folder.write("typist.ini", "[S]\r\na=1\r\n");
    ::chown(folder.path("typist.ini").c_str(), 65534, 65534);
    writeProfileString(folder.path("typist.ini"), "S", "b", "2");
    ::stat(folder.path("typist.ini").c_str(), &info);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);

    // A group the account is no member of cannot be given to a new file: written in place.
    folder.write("group.ini", "[S]\r\na=1\r\n");
    ::chown(folder.path("group.ini").c_str(), 65534, 0);
    ::chmod(folder.path("group.ini").c_str(), 0664);
    EXPECT_EQ(asNobody([&] { return storeExitCode(folder.path("group.ini")); }), 0);
    ::stat(folder.path("group.ini").c_str(), &info);
    EXPECT_EQ(info.st_gid, 0u);
    EXPECT_EQ(folder.read("group.ini"), "[S]\r\na=1\r\nb=2\r\n");

    // A writable file in a folder that is not: written in place, as Windows does.
    folder.write("locked/Note.ini", "[S]\r\na=1\r\n");
    ::chown(folder.path("locked/Note.ini").c_str(), 65534, 65534);
    ::chmod(folder.path("locked").c_str(), 0555);
    EXPECT_EQ(asNobody([&] { return storeExitCode(folder.path("locked/Note.ini")); }), 0);
    EXPECT_EQ(folder.read("locked/Note.ini"), "[S]\r\na=1\r\nb=2\r\n");
}

} // namespace
