// A round's roster from the CSV files organisers make: what is taken, and each line that is
// refused named by its number.
#include "hall/contest_round.h"
#include "hall/hall_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quarvel::hall::HallError;
using quarvel::hall::RosterEntry;
using quarvel::hall::rosterFromCsv;

// Runs the CSV roster reader over tables of whole files: one table pairs a file with the roster it
// must give, the other with words its error must hold. The reader decides for itself about
// encoding, header line, blanks and quotes, and an empty result is allowed there. A file given for
// a round goes through rosterOfGivenFile instead, which refuses a roster without seats.
struct Taken
{
    const char* row;
    std::string csv;
    std::vector<RosterEntry> roster;
};

TEST(RoundRosterCsv, EachFileIsTheRosterItSays)
{
    // In the row with a mark before the first seat the literal is split after \xBF: a hex escape
    // takes every hex digit that follows, so an unsplit one would swallow the "A01".
    const Taken rows[] = {
        {"nominal: seat, name and group",
         "A01,张三,一班\nA02,李四,二班\n",
         {{"A01", "张三", "一班"}, {"A02", "李四", "二班"}}},
        {"nominal: the group left out", "A01,张三\n", {{"A01", "张三", ""}}},
        {"nominal: an empty group", "A01,张三,\n", {{"A01", "张三", ""}}},
        {"nominal: a Chinese header line left out",
         "座位,姓名,组别\nA01,张三,一班\n",
         {{"A01", "张三", "一班"}}},
        {"nominal: an English header line left out",
         "seat,name,group\r\nA01,Zhang San\r\n",
         {{"A01", "Zhang San", ""}}},
        {"nominal: a byte-order mark before the header",
         "\xEF\xBB\xBF座位,姓名,组别\r\nA01,张三,一班\r\n",
         {{"A01", "张三", "一班"}}},
        {"nominal: a byte-order mark before the first seat",
         "\xEF\xBB\xBF"
         "A01,张三\n",
         {{"A01", "张三", ""}}},
        {"nominal: spaces round the fields and blank lines",
         "\n  A01 , 张三 , 一班 \n\n \n",
         {{"A01", "张三", "一班"}}},
        {"nominal: quoted fields as a spreadsheet writes them",
         "A01,\"Smith, John\",\"the \"\"A\"\" team\"\n",
         {{"A01", "Smith, John", "the \"A\" team"}}},
        {"nominal: no line end after the last line", "A01,张三", {{"A01", "张三", ""}}},
        {"nominal: code page 936 from a Chinese Excel",
         "A01,\xD5\xC5\xC8\xFD,\xD2\xBB\xB0\xE0\r\n",
         {{"A01", "张三", "一班"}}},
        {"nominal: nothing", "", {}},
        {"nominal: a header only", "座位,姓名\n", {}},
    };
    for (const Taken& row : rows) {
        // Adds the row's title to a failure's message, since the failing line is the same for
        // every row.
        SCOPED_TRACE(row.row);
        EXPECT_EQ(rosterFromCsv(row.csv), row.roster);
    }
}

struct Refused
{
    const char* row;
    std::string csv;
    std::vector<std::string> named; ///< what the error must say, each of them
};

TEST(RoundRosterCsv, EachLineThatIsNoRosterLineIsNamed)
{
    // The UTF-16 row gives its length, 10 bytes (a two-byte mark and four two-byte characters),
    // because a string built from the pointer alone would end at the first NUL. Its literal is
    // split so that a digit after \0 is not read as part of the octal escape.
    const Refused rows[] = {
        {"robustness: a name missing", "A01,张三\nA02\n", {"第 2 行", "姓名", "A02"}},
        {"robustness: an empty name", "A01,  ,一班\n", {"第 1 行", "姓名"}},
        {"robustness: a seat missing", "座位,姓名\n,张三\n", {"第 2 行", "座位"}},
        {"robustness: a seat twice",
         "A01,张三\nA02,李四\nA01,王五\n",
         {"第 3 行", "A01", "第 1 行"}},
        {"robustness: a seat that is no seat name", "1A,张三\n", {"第 1 行", "1A"}},
        {"robustness: a header line after the first", "A01,张三\n座位,姓名\n", {"第 2 行"}},
        {"robustness: four fields", "A01,张三,一班,多余\n", {"第 1 行", "座位,姓名,组别"}},
        {"robustness: the line counted across blank lines",
         "A01,张三\n\n\nA01,李四\n",
         {"第 4 行"}},
        {"robustness: tab-separated, as Excel's 文本文件 (制表符分隔) writes it",
         "座位\t姓名\r\nA01\t张三\r\n",
         {"第 1 行", "制表符", "CSV UTF-8 (逗号分隔)"}},
        {"robustness: UTF-16, as Excel's Unicode 文本 writes it",
         std::string("\xFF\xFE"
                     "A\0"
                     "0\0"
                     "1\0"
                     "\t\0",
                     10),
         {"Unicode 文本", "CSV UTF-8 (逗号分隔)"}},
    };
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.row);
        try {
            rosterFromCsv(row.csv);
            ADD_FAILURE() << "taken";
        } catch (const HallError& error) {
            for (const std::string& named : row.named)
                EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
    }
}

TEST(RoundRosterCsv, AFileGivenForARoundThatNamesNoSeatIsRefused)
{
    // The first two files are ones rosterFromCsv takes as an empty roster; the refusal is the work
    // of rosterOfGivenFile alone.
    for (const std::string csv : {"", "\xEF\xBB\xBF座位,姓名,组别\r\n", "\r\n\r\n"}) {
        SCOPED_TRACE(csv);
        try {
            quarvel::hall::rosterOfGivenFile(csv);
            ADD_FAILURE() << "taken";
        } catch (const HallError& error) {
            EXPECT_NE(std::string(error.what()).find("没有座位"), std::string::npos)
                << error.what();
        }
    }
    // A file with one seat still passes, so the refusal above is about having no seats and not
    // about every file.
    EXPECT_EQ(quarvel::hall::rosterOfGivenFile("A01,张三\n"),
              (std::vector<RosterEntry>{{"A01", "张三", ""}}));
}

} // namespace
