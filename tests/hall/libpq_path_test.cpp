// What libpq is given of a connection string and its files: values it reads back as they were
// written, and paths in the form its file calls open.
#include "hall/libpq.h"
#include "hall/libpq_path.h"

#include "core/ansi_text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace quarvel::hall {
namespace {

/** The keywords libpq reads out of the string, with their values. */
std::map<std::string, std::string> parsed(const std::string& conninfo)
{
    char* error = nullptr;
    // PQconninfoParse returns null for a string it cannot read and may hand over a message of its
    // own. The message is copied first, because PQfreemem releases it before the failure is
    // reported.
    PQconninfoOption* options = libpq().PQconninfoParse(conninfo.c_str(), &error);
    if (options == nullptr) {
        const std::string why = error ? error : "";
        libpq().PQfreemem(error);
        ADD_FAILURE() << conninfo << ": " << why;
        // The caller goes on with an empty map, so its first at() throws and ends that test.
        return {};
    }
    std::map<std::string, std::string> values;
    // libpq lists every keyword it knows and ends the array with a null keyword. Those with no
    // value are left out, so at() finds only what was set.
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val != nullptr)
            values[option->keyword] = option->val;
    libpq().PQconninfoFree(options);
    return values;
}

TEST(ConninfoValue, ReadsBackAsWritten)
{
    const std::string values[] = {
        "",
        "plain",
        "with spaces",
        R"(C:\成绩 文件夹\root.crt)",
        R"(\\server\share\a b\c.crt)",
        "it's",
        R"(ends in \)",
        R"('\'\\)",
        "a=b c=d",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // Unquoted, "a=b c=d" would end at the space and leave c=d as a keyword of its own, and an
        // empty value would have nothing to mark it.
        const auto read = parsed("host=h sslrootcert=" + conninfoValue(value));
        EXPECT_EQ(read.at("sslrootcert"), value);
        EXPECT_EQ(read.at("host"), "h");
    }
}

TEST(LibpqPaths, NamesEveryFileLibpqOpens)
{
    for (const char* keyword :
         {"passfile", "sslcert", "sslkey", "sslrootcert", "sslcrl", "sslcrldir"})
        EXPECT_TRUE(isLibpqFileKeyword(keyword)) << keyword;
    for (const char* keyword : {"host", "dbname", "service", "application_name"})
        EXPECT_FALSE(isLibpqFileKeyword(keyword)) << keyword;
}

TEST(LibpqPaths, LeaveAStringLibpqCannotReadAsItIs)
{
    // The first string has no equals sign and the second never closes its quote, so neither
    // parses.
    EXPECT_EQ(withLibpqPaths("contest"), "contest");
    EXPECT_EQ(withLibpqPaths("host='unclosed"), "host='unclosed");
}

#ifdef _WIN32
// Run in a Chinese locale (windows_hall_test.sh): the ANSI code page is 936.
TEST(LibpqPaths, TakeTheAnsiCodePageOnWindows)
{
    const std::string folder = R"(Z:\成绩 文件夹\)";
    // Only the folder is converted in the expected value, since root.crt is ASCII and has the same
    // bytes in both encodings.
    EXPECT_EQ(libpqPath(folder + "root.crt"), core::ansiFromUtf8(folder) + "root.crt");
    const auto read = parsed(withLibpqPaths("host=h sslmode=verify-ca sslrootcert=" +
                                            conninfoValue(folder + "root.crt")));
    EXPECT_EQ(read.at("sslrootcert"), core::ansiFromUtf8(folder) + "root.crt");
    EXPECT_EQ(read.at("sslmode"), "verify-ca");
    EXPECT_EQ(read.at("host"), "h");
}
#else
TEST(LibpqPaths, StayAsTheyAreOnPosix)
{
    // The quoted value holds an escaped apostrophe, so a string rebuilt with other quoting would
    // fail the comparison even if its values were equal.
    const std::string conninfo = R"(host=h sslrootcert='/srv/成绩 文件夹/it\'s.crt')";
    EXPECT_EQ(withLibpqPaths(conninfo), conninfo);
    EXPECT_EQ(libpqPath("/srv/成绩 文件夹/root.crt"), "/srv/成绩 文件夹/root.crt");
}
#endif

} // namespace
} // namespace quarvel::hall
