// The board's sources, ranking and CSV: the rules as tables, results files as organisers
// bring them (other encodings, hand-edited lines), exports that cannot be written.
#include "board/board_table.h"
#include "board/csv_export.h"
#include "board/export_file.h"
#include "board/local_time.h"
#include "board/ranking.h"
#include "board/same_tests.h"
#include "board/sources.h"
#include "board/xlsx_export.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "store/history_store.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

using namespace quarvel;
using board::BoardRow;

namespace {

// Sets name, counts, finish, source and minutes; status, id, source kind and verdict stay at the
// BoardRow defaults unless a test sets them afterwards. With the default source, two rows of one
// name belong to one source and compete for one ranking line.
BoardRow row(const std::string& name, std::int64_t score, std::int64_t correct,
             const std::string& finished, const std::string& source = "a/Note.ini")
{
    BoardRow r;
    r.name = name;
    r.score = score;
    r.correct = correct;
    r.finishedUtc = finished;
    r.source = source;
    r.minutes = 10;
    return r;
}

// Takes the row by value and returns it, so that a call can be wrapped around row(...) inside a
// braced table.
BoardRow withStatus(BoardRow r, const std::string& status)
{
    r.status = status;
    return r;
}

/** The C library's local zone set for one test (a POSIX TZ text needs no zone files). */
class ZoneForTheTest
{
public:
    // The old value is copied into a string before setenv, because the pointer from getenv may no
    // longer be valid once the environment changes. The C library takes up the new zone at tzset.
    explicit ZoneForTheTest(const char* tz)
    {
        if (const char* before = std::getenv("TZ"))
            m_before = before;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Puts TZ back as it was, including not being set. Guards in one scope are destroyed in
    // reverse order, so an inner one brings back the zone of the outer one, which then brings back
    // the original.
    ~ZoneForTheTest()
    {
        if (m_before)
            ::setenv("TZ", m_before->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which is a different state from TZ set to an empty text.
    std::optional<std::string> m_before;
};

// Turns rows into short texts such as "b@20", in the order given, so that a failed comparison
// shows both the choice of rows and their order.
std::vector<std::string> names(const std::vector<BoardRow>& rows)
{
    std::vector<std::string> result;
    for (const BoardRow& r : rows)
        result.push_back(r.name + "@" + std::to_string(r.score));
    return result;
}

// Runs ranking and then places over a table of small inputs. The input often stands in an order
// other than the expected one, so returning the rows unsorted would fail.
TEST(Ranking, OrderAndPlaces)
{
    struct Case
    {
        const char* name;
        std::vector<BoardRow> rows;
        board::RankBy by;
        std::vector<std::string> expected;
        // Runs parallel to expected: the n-th number is the place of the n-th ranked line.
        std::vector<int> places;
    };
    // Two pairs are worth following. With a@50 at 09:00, a@20 at 10:00 and b@30, Latest takes a's
    // 20 and puts b first, while Best takes 50 and puts a first. With two equal lines and a third
    // below them, the places are 1, 1, 3: the tie uses up place 2.
    const Case cases[] = {
        {"higher score first",
         {row("a", 10, 5, ""), row("b", 20, 5, "")},
         board::RankBy::Latest,
         {"b@20", "a@10"},
         {1, 2}},
        {"equal score: more correct first",
         {row("a", 10, 5, ""), row("b", 10, 9, "")},
         board::RankBy::Latest,
         {"b@10", "a@10"},
         {1, 2}},
        {"equal score and correct: the earlier finish first",
         {row("a", 10, 5, "2026-12-16T09:20:00.000Z"), row("b", 10, 5, "2026-12-16T09:10:00.000Z")},
         board::RankBy::Latest,
         {"b@10", "a@10"},
         {1, 2}},
        {"all equal: one place shared, the next skipped",
         {row("a", 10, 5, ""), row("b", 10, 5, ""), row("c", 3, 1, "")},
         board::RankBy::Latest,
         {"a@10", "b@10", "c@3"},
         {1, 1, 3}},
        {"latest test of a name, not its best",
         {row("a", 50, 5, "2026-12-16T09:00:00.000Z"), row("a", 20, 5, "2026-12-16T10:00:00.000Z"),
          row("b", 30, 5, "2026-12-16T09:30:00.000Z")},
         board::RankBy::Latest,
         {"b@30", "a@20"},
         {1, 2}},
        {"best test of a name",
         {row("a", 50, 5, "2026-12-16T09:00:00.000Z"), row("a", 20, 5, "2026-12-16T10:00:00.000Z"),
          row("b", 30, 5, "2026-12-16T09:30:00.000Z")},
         board::RankBy::Best,
         {"a@50", "b@30"},
         {1, 2}},
        {"negative scores rank below zero",
         {row("a", -5, 0, ""), row("b", 0, 0, "")},
         board::RankBy::Latest,
         {"b@0", "a@-5"},
         {1, 2}},
        {"a voided test is left out of the latest: the test before it stands",
         {row("a", 20, 5, "2026-12-16T09:00:00.000Z"),
          withStatus(row("a", 90, 5, "2026-12-16T10:00:00.000Z"), "discarded"),
          row("b", 30, 5, "2026-12-16T09:30:00.000Z")},
         board::RankBy::Latest,
         {"b@30", "a@20"},
         {1, 2}},
        {"a voided test is left out of the best, and a name with only voided tests too",
         {row("a", 20, 5, "2026-12-16T09:00:00.000Z"),
          withStatus(row("a", 90, 5, "2026-12-16T10:00:00.000Z"), "discarded"),
          withStatus(row("c", 99, 5, "2026-12-16T10:00:00.000Z"), "discarded")},
         board::RankBy::Best,
         {"a@20"},
         {1}},
        {"interrupted and resumed tests rank as what was typed",
         {withStatus(row("a", 20, 5, "2026-12-16T09:00:00.000Z"), "interrupted"),
          withStatus(row("b", 30, 5, "2026-12-16T09:30:00.000Z"), "resumed")},
         board::RankBy::Latest,
         {"b@30", "a@20"},
         {1, 2}},
        {"a name in two sources keeps a line in each",
         {row("a", 10, 5, "", "pc1/Note.ini"), row("a", 12, 5, "", "pc2/Note.ini")},
         board::RankBy::Best,
         {"a@12", "a@10"},
         {1, 2}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure inside the loop, since the line number is the same for
        // the whole table.
        SCOPED_TRACE(c.name);
        // The same rows can give other lines under another RankBy, so the rule is part of the case
        // and not fixed here.
        const auto lines = board::ranking(c.rows, c.by);
        EXPECT_EQ(names(lines), c.expected);
        EXPECT_EQ(board::places(lines), c.places);
    }
}

// The counterpart of the voided cases above: history keeps the discarded test that ranking leaves
// out, so an organiser can still find it.
TEST(Ranking, VoidedTestsAreListedAmongEveryTest)
{
    const std::vector<BoardRow> rows = {
        row("a", 20, 5, "2026-12-16T09:00:00.000Z"),
        withStatus(row("a", 90, 5, "2026-12-16T10:00:00.000Z"), "discarded")};
    EXPECT_EQ(names(board::history(rows)), (std::vector<std::string>{"a@90", "a@20"}));
}

TEST(Ranking, FilterByDateSampleAndName)
{
    // With local time equal to UTC, the finish times below can be read directly as the days being
    // filtered. In another zone, 23:59 or 00:00 could fall on a neighbouring day.
    const ZoneForTheTest utc("UTC0");
    // The first and third rows lie just outside 12-16: one minute before it begins, and exactly at
    // the start of the day after.
    std::vector<BoardRow> rows = {row("张三", 1, 1, "2026-12-15T23:59:00.000Z"),
                                  row("张四", 2, 1, "2026-12-16T08:00:00.000Z"),
                                  row("李四", 3, 1, "2026-12-17T00:00:00.000Z")};
    // The other two rows keep the default digit, so a filter on 4 has one row to find.
    rows[1].sampleDigit = 4;
    board::RowFilter filter;
    filter.fromDate = "2026-12-16";
    // Both bounds are inclusive days. The same date in both selects that whole day, which keeps
    // the test of 08:00 and drops the one at 00:00 on 12-17.
    filter.toDate = "2026-12-16";
    EXPECT_EQ(names(board::filtered(rows, filter)), std::vector<std::string>{"张四@2"});
    // The filter is reset between the checks, because conditions left in it would be combined with
    // the next one and could hide a failure.
    filter = {};
    filter.sampleDigit = 4;
    EXPECT_EQ(names(board::filtered(rows, filter)), std::vector<std::string>{"张四@2"});
    filter = {};
    filter.nameContains = "张";
    EXPECT_EQ(board::filtered(rows, filter).size(), 2u);
    // Regardless of case and width, as an organiser types a part of a name.
    const std::vector<BoardRow> latin = {row("Zhang San", 1, 1, ""), row("Ｚｈａｎｇ", 2, 1, ""),
                                         row("ZHANGWEI", 3, 1, ""), row("Li", 4, 1, "")};
    // Typed parts and stored names both vary: lower case, capitals and full-width letters must
    // each find the same three rows and leave out "Li".
    for (const char* part : {"zhang", "ＺＨＡＮＧ", "Zhang"}) {
        SCOPED_TRACE(part);
        filter.nameContains = part;
        EXPECT_EQ(board::filtered(latin, filter).size(), 3u);
    }
}

TEST(LocalTime, TimesShownAndDaysFilteredInTheLocalZone)
{
    // POSIX TZ texts count hours west of Greenwich, so "CST-8" is eight hours ahead of UTC, as the
    // zone name expected on the next line shows.
    const ZoneForTheTest shanghai("CST-8");
    EXPECT_EQ(board::localZoneName(), "UTC+08:00");
    EXPECT_EQ(board::localTimeText("2026-12-16T23:30:00.000Z"), "2026-12-17 07:30:00");
    // A text that is no time comes back unchanged, so a damaged entry stays visible instead of
    // becoming blank or a wrong date.
    EXPECT_EQ(board::localTimeText("not a time"), "not a time");
    // A test finished at 07:30 local on 12-17 is on 12-17; results-file lines have no day.
    std::vector<BoardRow> rows = {row("早", 1, 1, "2026-12-16T23:30:00.000Z"),
                                  row("晚", 2, 1, "2026-12-16T15:59:59.999Z"),
                                  row("无日期", 3, 1, "")};
    struct Case
    {
        const char* name;
        std::string from, to;
        std::vector<std::string> kept;
    };
    // In this zone 15:59:59.999Z is 23:59:59.999 on 12-16, the last millisecond of that day, and
    // 23:30Z is 07:30 on 12-17. A filter that compared UTC dates would put both on 12-16. The
    // undated row is kept while neither bound is set and dropped as soon as one is.
    const Case cases[] = {
        {"from the local day", "2026-12-17", "", {"早@1"}},
        {"until the local day before", "", "2026-12-16", {"晚@2"}},
        {"no date: every line, undated ones too", "", "", {"早@1", "晚@2", "无日期@3"}},
        {"a day without tests", "2026-12-18", "2026-12-18", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::RowFilter filter;
        filter.fromDate = c.from;
        filter.toDate = c.to;
        EXPECT_EQ(names(board::filtered(rows, filter)), c.kept);
    }
    // Set while the first guard is still alive, so this zone holds for the lines that follow. The
    // text has summer time from the last Sunday of March to the last Sunday of October, and thus
    // two different offsets to check.
    const ZoneForTheTest berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // In July the offset is two hours, so local midnight is 22:00 UTC on the day before, here also
    // in the month before.
    EXPECT_EQ(board::utcStartOfLocalDay("2026-07-01"), "2026-06-30T22:00:00.000Z");
    // The second argument moves the day on before the conversion: 12-31 plus one is 1 January,
    // whose midnight at one hour ahead is 23:00 UTC on 12-31. This gives the end of a day as the
    // start of the next.
    EXPECT_EQ(board::utcStartOfLocalDay("2026-12-31", 1), "2026-12-31T23:00:00.000Z");
    // A date in another notation gives no value, so a caller must handle the empty result before
    // comparing with it.
    EXPECT_EQ(board::utcStartOfLocalDay("16.12.2026"), std::nullopt);
}

// In the table above, the order of the rows and their finish times agree about which test is
// latest. Here they disagree, and the order in which the tests were written must win.
TEST(Ranking, LatestIsTheTestWrittenLastAndAFinishBeforeItsStartIsFlagged)
{
    // The PC's clock was set back an hour between the two tests.
    std::vector<BoardRow> rows = {row("a", 50, 5, "2026-12-16T10:00:00.000Z"),
                                  row("a", 20, 5, "2026-12-16T09:10:00.000Z")};
    // This start is 55 minutes after the row's own finish of 09:10, which is the contradiction the
    // remark reports.
    rows[1].startedUtc = "2026-12-16T10:05:00.000Z";
    const auto lines = board::ranking(rows, board::RankBy::Latest);
    // Choosing by finish time would give a@50, as 10:00 is later than 09:10. The assertion stops
    // the test here if the list is not this one line, before lines[0] is used.
    ASSERT_EQ(names(lines), std::vector<std::string>{"a@20"});
    EXPECT_NE(board::cellOf(lines[0], 1, 11).find("完成时间早于开始时间"), std::string::npos);
    // The first row has no start time, so there is nothing its finish could contradict and the
    // cell stays empty.
    EXPECT_EQ(board::cellOf(rows[0], 1, 11), "");
}

// One text is saved in several encodings and must give the same rows, unreadable lines and line
// numbers from each, so that decoding comes before anything is parsed or counted.
TEST(Sources, ResultsFilesInEveryEncodingWithTheirUnreadableLines)
{
    quarvel::testing::TempFolder folder;
    const std::string text = "[其他]\r\nx=1\r\n[成绩记录]\r\n张三=950;1150;40;10\r\n; a comment\r\n"
                             "\r\n李四=abc\r\n王五=1;2;3\r\n赵六=-10;5;3;1\r\n";
    folder.write("gbk.ini", core::ansiFromUtf8(text));
    // The three leading bytes are the UTF-8 byte order mark. It must be stripped in reading, or it
    // would become part of the first line.
    folder.write("utf8.ini", "\xEF\xBB\xBF" + text);
    folder.write("utf8-unmarked.ini", text); // saved by hand: the typing program keeps it UTF-8
    // FF FE is the byte order mark of little-endian UTF-16, so the low byte of each unit is
    // written first below.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"[成绩记录]\r\n张三=950;1150;40;10\r\n"))
        utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    folder.write("utf16.ini", utf16);

    for (const char* file : {"gbk.ini", "utf8.ini", "utf8-unmarked.ini"}) {
        SCOPED_TRACE(file);
        board::BoardData data;
        board::readSource(folder.path(file), data);
        // Asserted rather than expected, because the lines after it index into the vector. 李四 and
        // 王五 are missing from the rows, while 赵六 with its negative score is a proper record.
        ASSERT_EQ(data.rows.size(), 2u);
        EXPECT_EQ(data.rows[0].name, "张三");
        EXPECT_EQ(data.rows[0].score, 950);
        EXPECT_EQ(data.rows[0].correct, 1150);
        // The four numbers of a record are score, correct, wrong and minutes, in that order. They
        // differ from one another here, so two fields read the wrong way round would show.
        EXPECT_EQ(data.rows[0].wrong, 40);
        EXPECT_EQ(data.rows[0].minutes, 10);
        EXPECT_EQ(data.rows[1].name, "赵六");
        EXPECT_EQ(data.rows[1].score, -10);
        ASSERT_EQ(data.unreadable.size(), 2u) << "the other section is no results' business";
        // Line numbers count the whole file, with the other section, the comment and the blank
        // line included, so an organiser can go to the line in an editor.
        EXPECT_EQ(data.unreadable[0].lineNumber, 7);
        EXPECT_EQ(data.unreadable[0].text, "李四=abc");
        // 王五's line has three numbers where a record needs four.
        EXPECT_EQ(data.unreadable[1].lineNumber, 8);
    }
    // A fresh BoardData is needed because readSource adds to the one it is given.
    board::BoardData data;
    board::readSource(folder.path("utf16.ini"), data);
    ASSERT_EQ(data.rows.size(), 1u);
    EXPECT_EQ(data.rows[0].name, "张三");
}

TEST(Sources, AStrayByteInAUtf8FileIsShownAsAReplacementCharacter)
{
    // Found by fuzzing: the bytes went on as they were, and the XLSX of them was no XML.
    quarvel::testing::TempFolder folder;
    // Three kinds of damage: FF, which does not occur in UTF-8; C0 AF, an overlong form; and E5
    // BC, a three-byte character cut short by the equals sign.
    folder.write("utf8.ini", "\xEF\xBB\xBF[成绩记录]\r\n张\xFF三=950;1150;40;10\r\n"
                             "李\xC0\xAF四=abc\r\n\xE5\xBC=1;1;0;1\r\n");
    board::BoardData data;
    board::readSource(folder.path("utf8.ini"), data);
    ASSERT_EQ(data.rows.size(), 2u);
    EXPECT_EQ(data.rows[0].name, "张\uFFFD三");
    EXPECT_EQ(data.rows[0].score, 950);
    // There is one replacement character for each bad byte, not one for the broken sequence as a
    // whole. The equals sign after it is not swallowed, so the line is still read as a record.
    EXPECT_EQ(data.rows[1].name, "\uFFFD\uFFFD");
    ASSERT_EQ(data.unreadable.size(), 1u);
    // A line listed as unreadable is decoded in the same way as a name, since it is shown too.
    EXPECT_EQ(data.unreadable[0].text, "李\uFFFD\uFFFD四=abc");
    EXPECT_EQ(data.unreadable[0].lineNumber, 3);
}

TEST(Sources, AMissingSourceIsReportedAndTheOthersRead)
{
    quarvel::testing::TempFolder folder;
    folder.write("Note.ini", core::ansiFromUtf8("[成绩记录]\r\n张三=1;1;0;1\r\n"));
    board::BoardData data;
    // The missing file comes first on purpose: its failure must be noted in errors without an
    // exception, leaving the same BoardData usable for the next source.
    board::readSource(folder.path("none.ini"), data);
    board::readSource(folder.path("Note.ini"), data);
    EXPECT_EQ(data.errors.size(), 1u);
    EXPECT_EQ(data.rows.size(), 1u);
}

// Covers what readSource does with a path that is not simply a file: how deep it looks, which file
// names it takes and which kinds of file it refuses to open.
TEST(Sources, AFolderIsSearchedForResultsFilesAndSpecialFilesAreRefused)
{
    quarvel::testing::TempFolder room;
    room.write("pc1/Note.ini", core::ansiFromUtf8("[成绩记录]\r\n张三=1;1;0;1\r\n"));
    // Holds a well-formed record under another file name. If the search went by content, 不是 would
    // turn up among the rows.
    room.write("pc1/Text/Text0.txt", "[成绩记录]\r\n不是=1;1;0;1\r\n");
    // The name differs from Note.ini in case alone and still counts, which matters on a file
    // system that tells cases apart.
    room.write("pc2/note.INI", core::ansiFromUtf8("[成绩记录]\r\n李四=2;2;0;1\r\n"));
    // Lies two folders below the PC's folder, deeper than a search of the room goes, so 王五 must
    // not appear.
    room.write("pc3/deeper/still/Note.ini", core::ansiFromUtf8("[成绩记录]\r\n王五=3;3;0;1\r\n"));
    std::filesystem::create_directory(room.path("empty"));
    // Opening a pipe for reading normally blocks until somebody opens it for writing. Nobody does
    // here, so a reader that did not check the file type first would hang the test.
    ASSERT_EQ(::mkfifo(room.path("pipe").c_str(), 0600), 0);
    // The link leads from pc1 back to the room. Following it would list the same tests again, or
    // other PCs' tests under pc1.
    std::filesystem::create_directory_symlink("..", room.path("pc1/loop"));

    struct Case
    {
        const char* name;
        std::string source;
        std::vector<std::string> rows;
        std::string error; ///< part of the one error expected; empty: none
    };
    // The device case guards against reading until the end of the file, because /dev/zero has
    // none. The missing file is expected with the system's own wording.
    const Case cases[] = {
        {"a PC's folder: its results files", room.path("pc1"), {"张三@1"}, ""},
        {"a room's folder: each PC's, not deeper than a PC's own",
         room.path(""),
         {"张三@1", "李四@2"},
         ""},
        {"a folder without results files", room.path("empty"), {}, "中没有成绩文件"},
        {"a pipe, refused without waiting for a writer", room.path("pipe"), {}, "不是普通文件"},
        {"a device that never ends", "/dev/zero", {}, "不是普通文件"},
        {"a missing file", room.path("none.ini"), {}, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::BoardData data;
        board::readSource(c.source, data);
        // The order is compared as well: for the room, pc1's row must come before pc2's, although
        // nothing here sorts them.
        EXPECT_EQ(names(data.rows), c.rows);
        if (c.error.empty()) {
            EXPECT_TRUE(data.errors.empty());
        } else {
            // The size is asserted first so that errors[0] exists, and so that a refusal is
            // reported once.
            ASSERT_EQ(data.errors.size(), 1u);
            EXPECT_NE(data.errors[0].find(c.error), std::string::npos) << data.errors[0];
        }
    }
}

// A source without rows must leave exactly one message. A file that cannot be decoded is an error;
// one that is merely empty or has no records gives a note.
TEST(Sources, ASourceThatGivesNothingSaysWhy)
{
    // The same kind of bytes as in the encoding test but without the leading mark, so nothing in
    // the file announces its encoding.
    quarvel::testing::TempFolder folder;
    std::string utf16;
    for (const char16_t unit : std::u16string(u"[成绩记录]\r\n张三=950;1150;40;10\r\n"))
        utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    folder.write("utf16-unmarked.ini", utf16);
    folder.write("empty.ini", "");
    folder.write("other.ini", "[其他]\r\nx=1\r\n");
    folder.write("no-records.ini", core::ansiFromUtf8("[成绩记录]\r\n; 空\r\n"));
    folder.write("History.db", ""); // made ahead by the package, no test yet
    struct Case
    {
        const char* file;
        std::string note;  ///< part of the note expected, or
        std::string error; ///< part of the error expected
    };
    // Each case fills one of the two texts and leaves the other empty; which one is filled tells
    // the loop where to look.
    const Case cases[] = {
        {"utf16-unmarked.ini", "", "没有字节顺序标记的 UTF-16"},
        {"empty.ini", "文件是空的", ""},
        {"other.ini", "没有 [成绩记录] 一节", ""},
        {"no-records.ini", "[成绩记录] 中没有成绩记录", ""},
        {"History.db", "文件是空的", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        board::BoardData data;
        board::readSource(folder.path(c.file), data);
        EXPECT_TRUE(data.rows.empty());
        // An empty note text means that the message is expected among the errors.
        const auto& said = c.note.empty() ? data.errors : data.notes;
        ASSERT_EQ(said.size(), 1u);
        // One of the two texts is empty, so joining them gives just the one to search for.
        EXPECT_NE(said[0].find(c.note + c.error), std::string::npos) << said[0];
        // Together with the size asserted above, a total of one proves that the other list is
        // empty.
        EXPECT_EQ(data.errors.size() + data.notes.size(), 1u);
    }
    // A history with a test running, none finished yet.
    store::HistoryStore(folder.path("History-running.db")).saveRunning(core::RunningTest{});
    // The store above was a temporary and is gone by the end of its statement, so the history is
    // read after its writer has finished with it.
    board::BoardData data;
    board::readSource(folder.path("History-running.db"), data);
    EXPECT_TRUE(data.errors.empty());
    ASSERT_EQ(data.notes.size(), 1u);
    EXPECT_NE(data.notes[0].find("成绩历史中没有测试"), std::string::npos) << data.notes[0];
}

TEST(Sources, ADamagedFileOfManyLinesListsSomeAndCountsTheRest)
{
    quarvel::testing::TempFolder folder;
    std::string text = "[成绩记录]\r\n张三=1;1;0;1\r\n";
    for (int i = 0; i < 1005; ++i)
        text += "坏行\n"; // LF alone, as an editor on Linux leaves it
    folder.write("Note.ini", core::ansiFromUtf8(text));
    board::BoardData data;
    board::readSource(folder.path("Note.ini"), data);
    EXPECT_EQ(data.rows.size(), 1u);
    ASSERT_EQ(data.unreadable.size(), 1000u);
    EXPECT_EQ(data.unreadable.back().lineNumber, 1002);
    EXPECT_EQ(data.unreadable.back().text, "坏行");
    ASSERT_EQ(data.notes.size(), 1u);
    EXPECT_NE(data.notes[0].find("另有 5 行不是成绩记录"), std::string::npos) << data.notes[0];
}

struct ResultsLines
{
    const char* what;
    std::string text;              ///< UTF-8, written in code page 936
    // Good records come first and unreadable lines after them, whatever their order in the file,
    // because the two are collected in separate lists.
    std::vector<std::string> read; ///< name@score;correct;wrong;minutes, or line:unreadable text
};

TEST(Sources, AResultsFilesLinesAreReadOneByOne)
{
    const ResultsLines cases[] = {
        {"nominal: a lone CR ends a line too",
         "[成绩记录]\r张三=1;2;3;4\r李四=x\r",
         {"张三@1;2;3;4", "3:李四=x"}},
        {"nominal: CR CR LF is two line ends", "[成绩记录]\r\r\n李四=x\r\n", {"3:李四=x"}},
        {"nominal: blanks of every kind around names and numbers",
         "\t[ 成绩记录 ] x\n \v张三 \f= 1 ; 2 ;3; 4 \t\n",
         {"张三@1;2;3;4"}},
        {"nominal: every line of a name is a record",
         "[成绩记录]\n张三=1;1;0;1\n张三=2;2;0;1\n",
         {"张三@1;1;0;1", "张三@2;2;0;1"}},
        {"nominal: a comment is no record, a # line is no comment",
         "[成绩记录]\n; 注释\n#x=1\n \t;=\n",
         {"3:#x=1"}},
        {"robustness: a record without a name", "[成绩记录]\n=1;1;0;1\n", {"2:=1;1;0;1"}},
        {"robustness: unreadable lines are shown without their blanks",
         "[成绩记录]\n  坏 行 \t\n",
         {"2:坏 行"}},
        {"robustness: a section line without its bracket is no results section",
         "[成绩记录\n张三=1;1;0;1\n",
         {}},
        {"robustness: records before the section and in others are left alone",
         "张三=1;1;0;1\n[成绩记录]\n李四=2;2;0;1\n[其他]\n王五=3;3;0;1\n[成绩记录]\n赵六=4;4;0;1\n",
         {"李四@2;2;0;1", "赵六@4;4;0;1"}},
        {"robustness: minutes out of range",
         "[成绩记录]\na=1;1;0;0\nb=1;1;0;2147483648\n",
         {"2:a=1;1;0;0", "3:b=1;1;0;2147483648"}},
        {"robustness: a value holding more than four numbers",
         "[成绩记录]\na=1;1;0;1;5\n",
         {"2:a=1;1;0;1;5"}},
    };
    for (const ResultsLines& c : cases) {
        SCOPED_TRACE(c.what);
        board::BoardData data;
        // The bytes are handed over directly with a file name as label, so these cases need no
        // file on disk.
        board::readResultsBytes("Note.ini", core::ansiFromUtf8(c.text), data);
        // Rows and unreadable lines are put into one list, so a record that slipped into the wrong
        // group, or vanished, fails the one comparison below.
        std::vector<std::string> read;
        for (const BoardRow& r : data.rows)
            read.push_back(r.name + "@" + std::to_string(r.score) + ";" +
                           std::to_string(r.correct) + ";" + std::to_string(r.wrong) + ";" +
                           std::to_string(r.minutes));
        for (const auto& line : data.unreadable)
            read.push_back(std::to_string(line.lineNumber) + ":" + line.text);
        EXPECT_EQ(read, c.read);
    }
}

// Both rows of a are flagged, not just the second one found, and b stays unflagged because its one
// source is no conflict.
TEST(Sources, ANameInSeveralSourcesIsFlagged)
{
    board::BoardData data;
    data.rows = {row("a", 1, 1, "", "pc1"), row("a", 2, 1, "", "pc2"), row("b", 1, 1, "", "pc1")};
    board::flagNamesInSeveralSources(data);
    EXPECT_TRUE(data.rows[0].inSeveralSources);
    EXPECT_TRUE(data.rows[1].inSeveralSources);
    EXPECT_FALSE(data.rows[2].inSeveralSources);
}

TEST(Sources, NamesThatLookTheSameAreShownAsTheyAreAndFlaggedTogether)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> lines; ///< name, PC
        // The two cells are joined by a bar; nothing after the bar means an empty remark.
        std::vector<std::string> shown;                         ///< 姓名 and 备注 of each
    };
    // After U+202E, text is displayed from right to left, so 三张 looks like 张三. U+202C ends that
    // run: 五王 is turned round to 王五 and 六 stays last. Names that look alike count as one name for
    // the several-sources flag too, so different PCs give both remarks and one PC gives the second
    // alone. The invisible characters are spelled out as <U+202E> and the like, to let a reader
    // see the difference.
    const Case cases[] = {
        {"robustness: a right-to-left override makes 三张 read 张三",
         {{"\u202E三张", "pc1"}, {"张三", "pc2"}},
         {"<U+202E>三张|重名: 见于多个来源, 重名: 与另一姓名看起来相同",
          "张三|重名: 见于多个来源, 重名: 与另一姓名看起来相同"}},
        {"robustness: a zero-width space, on the same PC",
         {{"王\u200B五", "pc1"}, {"王五", "pc1"}},
         {"王<U+200B>五|重名: 与另一姓名看起来相同", "王五|重名: 与另一姓名看起来相同"}},
        {"robustness: an override popped before the end turns round only its run",
         {{"\u202E五王\u202C六", "pc1"}, {"王五六", "pc2"}},
         {"<U+202E>五王<U+202C>六|重名: 见于多个来源, 重名: 与另一姓名看起来相同",
          "王五六|重名: 见于多个来源, 重名: 与另一姓名看起来相同"}},
        {"nominal: two names, one the other backwards, are two typists",
         {{"三张", "pc1"}, {"张三", "pc2"}},
         {"三张|", "张三|"}},
        {"nominal: a left-to-right embedding changes nothing of how Chinese reads",
         {{"\u202A赵六\u202C", "pc1"}, {"赵六", "pc1"}},
         {"<U+202A>赵六<U+202C>|重名: 与另一姓名看起来相同", "赵六|重名: 与另一姓名看起来相同"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board::BoardData data;
        for (const auto& [name, pc] : c.lines)
            data.rows.push_back(row(name, 1, 1, "", pc + "/Note.ini"));
        // Must run before the cells are made, as the remarks are built from the flags it sets.
        board::flagNamesInSeveralSources(data);
        std::vector<std::string> shown;
        for (const BoardRow& r : data.rows)
            shown.push_back(board::cellOf(r, 1, board::kNameColumn) + "|" +
                            board::cellOf(r, 1, board::kRemarkColumn));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(Ranking, ANoteIniLineItsHistoryLacksIsFlaggedAndRanksBelowItsTypistsCheckedLines)
{
    // Builds a checked line: it has an id and a finish time and carries a Verified verdict. The
    // score also serves as the number correct, which keeps the two in step with resultsLine.
    const auto historyLine = [](const std::string& name, std::int64_t score, const char* pc) {
        BoardRow r =
            row(name, score, score, "2026-12-16T09:10:00.000Z", std::string(pc) + "/History.db");
        r.id = name + std::to_string(score);
        r.sourceKind = board::SourceKind::History;
        r.verdict.kind = board::VerdictKind::Verified;
        return r;
    };
    // Builds a line as a results file gives it, without id or finish time and with the reason why
    // it is unchecked. Name and numbers equal to a historyLine make it the same test.
    const auto resultsLine = [](const std::string& name, std::int64_t score, const char* pc) {
        BoardRow r = row(name, score, score, "", std::string(pc) + "/Note.ini");
        r.sourceKind = board::SourceKind::ResultsFile;
        r.verdict.reason = board::UncheckedReason::ResultsFile;
        return r;
    };
    // pc1's 沈杰 raised his Note.ini line by 500; 李四's line is the history's own; pc2 keeps no
    // history, so its line is as good as any results file's.
    std::vector<BoardRow> rows = {
        historyLine("沈杰", 1000, "pc1"), resultsLine("沈杰", 1500, "pc1"),
        historyLine("李四", 1200, "pc1"), resultsLine("李四", 1200, "pc1"),
        historyLine("王五", 1100, "pc1"), resultsLine("赵六", 1300, "pc2"),
    };
    board::BoardData data;
    data.rows = rows;
    // Of the six rows, 李四's results line agrees with the history of pc1 and is dropped. 沈杰's 1500
    // has no counterpart there, where his test has 1000, so it stays and is flagged. 赵六's line has
    // no history beside it to be compared with and stays unflagged.
    board::dropResultsLinesKeptInHistories(data);
    const struct
    {
        board::RankBy by;
        std::vector<std::string> order;
    } views[] = {
        {board::RankBy::Latest, {"赵六@1300", "李四@1200", "王五@1100", "沈杰@1000", "沈杰@1500"}},
        {board::RankBy::Best, {"赵六@1300", "李四@1200", "王五@1100", "沈杰@1000", "沈杰@1500"}},
    };
    for (const auto& view : views) {
        const std::vector<BoardRow> ranked = board::ranking(data.rows, view.by);
        EXPECT_EQ(names(ranked), view.order);
        std::vector<std::string> flags;
        for (const BoardRow& r : ranked)
            flags.push_back(board::cellOf(r, 1, board::kFlagsColumn));
        // Compared in ranked order, so the text must be on the last line and on no other.
        EXPECT_EQ(flags,
                  (std::vector<std::string>{"", "", "", "", "成绩文件中的这一行在历史记录中没有"}));
        // The flagged line still gets a number of its own, 5, following its position and not its
        // score.
        EXPECT_EQ(board::places(ranked), (std::vector<int>{1, 2, 3, 4, 5}));
    }
    // The list of every test puts the flagged line last in the same way.
    EXPECT_EQ(names(board::history(data.rows)),
              (std::vector<std::string>{"赵六@1300", "李四@1200", "王五@1100", "沈杰@1000",
                                        "沈杰@1500"}));
}

// The tests made here share one start, one finish and a length of one minute, so they differ in
// id, name and numbers alone. A Note.ini line that is to match one must therefore end in ;1.
core::FinishedTest historyTest(const std::string& id, const std::string& name, std::int64_t score,
                               std::int64_t correct, std::int64_t wrong)
{
    core::FinishedTest t;
    t.id = id;
    t.name = name;
    t.startedUtc = "2026-12-16T09:00:00.000Z";
    t.finishedUtc = "2026-12-16T09:01:00.000Z";
    t.minutes = 1;
    t.score = score;
    t.correctBytes = correct;
    t.wrongBytes = wrong;
    return t;
}

// Rows from a history have an id and rows from a results file have none, which is what the "db"
// and "ini" marks go by. Sorting makes the result independent of the order in which the sources
// were read.
std::vector<std::string> linesOf(const std::vector<BoardRow>& rows)
{
    std::vector<std::string> lines;
    for (const BoardRow& r : rows)
        lines.push_back(r.name + "@" + std::to_string(r.score) + (r.id.empty() ? " ini" : " db") +
                        (r.inSeveralSources ? " flagged" : ""));
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(Sources, AHistorysRefusedCommitsAreSaidInTheRemark)
{
    quarvel::testing::TempFolder pc;
    core::FinishedTest refused = historyTest("1", "张三", 95, 115, 4);
    refused.refusedCommits = 3;
    // Each append uses a temporary store, so the first is destroyed before the second opens the
    // same file.
    store::HistoryStore(pc.path("History.db")).append(refused);
    store::HistoryStore(pc.path("History.db")).append(historyTest("2", "李四", 90, 100, 2));
    board::BoardData data;
    board::readSource(pc.path("History.db"), data);
    ASSERT_EQ(data.rows.size(), 2u);
    // The count of 3 becomes part of the remark; a test with no refused commits leaves the cell
    // empty rather than saying 0.
    EXPECT_EQ(board::cellOf(data.rows[0], 1, 11), "拒收整段输入 3 次");
    EXPECT_EQ(board::cellOf(data.rows[1], 2, 11), "");
}

// Follows the full sequence for a room: read the sources, drop results lines that a history
// already has, flag names, then rank.
TEST(Sources, APcsResultsFileAndHistoryShowEachTestOnceAndFlagOnlyOtherPcs)
{
    quarvel::testing::TempFolder room;
    // pc1's typing program wrote 张三's and 王五's tests to both files; 李四's history write
    // failed, so only its results file has it. 李四 typed on pc2 as well.
    room.write("pc1/Note.ini",
               core::ansiFromUtf8("[成绩记录]\r\n张三=95;115;4;1\r\n王五=50;60;2;1\r\n"
                                  "李四=70;80;2;1\r\n"));
    {
        // The inner scope ends the store's life before the file is read as a source below.
        store::HistoryStore history(room.path("pc1/History.db"));
        history.append(historyTest("1", "张三", 80, 90, 2)); // an earlier test, not in Note.ini
        history.append(historyTest("2", "张三", 95, 115, 4));
        history.append(historyTest("3", "王五", 50, 60, 2));
    }
    room.write("pc2/Note.ini", core::ansiFromUtf8("[成绩记录]\r\n李四=60;70;2;1\r\n"));

    board::BoardData data;
    for (const char* source : {"pc1/Note.ini", "pc1/History.db", "pc2/Note.ini"})
        board::readSource(room.path(source), data);
    // Dropping comes first, so the flags are worked out on the lines that remain. 张三's 95;115;4;1
    // and 王五's 50;60;2;1 have counterparts in pc1's history and go, while 李四's 70;80;2;1 has none
    // and stays.
    board::dropResultsLinesKeptInHistories(data);
    board::flagNamesInSeveralSources(data);
    // 张三 and 王五 were in two files of the same PC and are not flagged. 李四 is left with a line on
    // pc1 and one on pc2, and both are.
    EXPECT_EQ(linesOf(data.rows),
              (std::vector<std::string>{"张三@80 db", "张三@95 db", "李四@60 ini flagged",
                                        "李四@70 ini flagged", "王五@50 db"}));
    // 张三 is represented by 95, the test written after the 80. 李四's 70 is missing from pc1's
    // history as well, but there is no checked line of 李四 to sink below, so it ranks by its score.
    EXPECT_EQ(names(board::ranking(data.rows, board::RankBy::Latest)),
              (std::vector<std::string>{"张三@95", "李四@70", "李四@60", "王五@50"}));

    // Results files an organiser collected into one folder under names of their own are as
    // many PCs.
    room.write("collected/pc1.ini", core::ansiFromUtf8("[成绩记录]\r\n赵六=1;1;0;1\r\n"));
    room.write("collected/pc2.ini", core::ansiFromUtf8("[成绩记录]\r\n赵六=2;2;0;1\r\n"));
    board::BoardData collected;
    board::readSource(room.path("collected"), collected); // neither is a Note.ini: none read
    EXPECT_TRUE(collected.rows.empty());
    // A file named directly is read whatever it is called; the file name matters when a folder is
    // searched.
    for (const char* source : {"collected/pc1.ini", "collected/pc2.ini"})
        board::readSource(room.path(source), collected);
    board::flagNamesInSeveralSources(collected);
    // Both files lie in one folder, yet 赵六 is flagged, so the folder alone does not decide what
    // counts as one PC.
    EXPECT_EQ(linesOf(collected.rows),
              (std::vector<std::string>{"赵六@1 ini flagged", "赵六@2 ini flagged"}));
}

/**
 * What `read` says, run in a child as an ordinary account: the tests run as root in CI, and
 * root reads a folder whatever its mode.
 */
std::string saidByAnOrdinaryAccount(const std::function<std::string()>& read)
{
    // ends[0] is for reading and ends[1] for writing. The pipe is the way back for the result,
    // since memory changed in the child is not seen by the parent.
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    // The child starts with a copy of the test's memory, so `read` can use the variables it
    // captured.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        constexpr uid_t kNobody = 65534;
        // The groups and the group id must go before the user id: once setuid has given up root,
        // the other two calls would be refused. When the tests already run as an ordinary account,
        // the step is skipped.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        // Anything `read` asserts with the test framework stays in the child, so it should put
        // what matters into its text. The child leaves through _exit, which runs no destructors,
        // so it does not delete the temporary folder the parent still uses.
        const std::string said = read();
        for (std::size_t done = 0; done < said.size();) {
            // One write may take part of the text, as a pipe has limited room, so the loop goes on
            // from what was accepted.
            const ssize_t n = ::write(ends[1], said.data() + done, said.size() - done);
            if (n <= 0)
                ::_exit(4);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    // The parent's own writing end has to be closed before this point; while it stayed open,
    // reading would never come to an end.
    std::string said;
    char buffer[4096];
    // Reads before waiting for the child. The other way round, a long text would fill the pipe and
    // leave the child stuck in write and the parent in waitpid.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The text counts after a normal exit with code 0. Otherwise the raw wait status is shown: on
    // Linux, exit code 3 appears as 768, which is 3 times 256.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
               ? said
               : "the child failed: " + std::to_string(status);
}

// Three different obstacles in one room, and pc1 between them: its row must still be read, and
// each obstacle must be named by its path.
TEST(Sources, EveryFolderAndFileThatCannotBeReadIsNamedWithItsReason)
{
    quarvel::testing::TempFolder room;
    room.write("pc1/Note.ini", core::ansiFromUtf8("[成绩记录]\r\n张三=1;1;0;1\r\n"));
    room.write("pc2/Note.ini", core::ansiFromUtf8("[成绩记录]\r\n李四=2;2;0;1\r\n"));
    room.write("pc3/Note.ini", core::ansiFromUtf8("[成绩记录]\r\n王五=3;3;0;1\r\n"));
    room.write("pc4/Note.ini", core::ansiFromUtf8("[成绩记录]\r\n赵六=4;4;0;1\r\n"));
    namespace fs = std::filesystem;
    // The other account must be able to enter and list the room itself, or the search would fail
    // before it got to the PCs.
    fs::permissions(room.path(""), fs::perms(0755));
    fs::permissions(room.path("pc2"), fs::perms::none);          // may not be opened
    // 0311 has the execute bit for everyone and the read bit for nobody: a known path inside can
    // be reached, but the contents cannot be listed.
    fs::permissions(room.path("pc3"), fs::perms(0311));          // may be entered, not listed
    fs::permissions(room.path("pc4/Note.ini"), fs::perms::none); // may not be read
    // The whole reading happens in the child, so rows and errors are turned into lines of text
    // there and compared here as one string.
    const std::string said = saidByAnOrdinaryAccount([&] {
        board::BoardData data;
        board::readSource(room.path(""), data);
        std::string lines;
        for (const std::string& name : names(data.rows))
            lines += "row " + name + "\n";
        std::sort(data.errors.begin(), data.errors.end()); // a folder lists in no set order
        for (const std::string& error : data.errors)
            lines += "error " + error + "\n";
        return lines;
    });
    // Without read and search permission, an ordinary account could not empty these folders
    // afterwards. The file in pc4 can stay as it is, because deleting a file depends on its
    // folder's mode.
    fs::permissions(room.path("pc2"), fs::perms(0755));
    fs::permissions(room.path("pc3"), fs::perms(0755));
    // The error about pc4's file begins with its path, which sorts in bytes before the Chinese
    // text opening the folder errors, so it comes ahead of pc2 and pc3.
    EXPECT_EQ(said, "row 张三@1\n"
                    "error " +
                        room.path("pc4/Note.ini") + ": 没有读取权限 (Permission denied)\n" +
                        "error 文件夹 " + room.path("pc2") +
                        " 无法读取: 没有读取权限 (Permission denied)\n" + "error 文件夹 " +
                        room.path("pc3") + " 无法读取: 没有读取权限 (Permission denied)\n");
}

TEST(Sources, AFileNamedHistoryDbIsAHistoryOrADamagedOne)
{
    quarvel::testing::TempFolder folder;
    // A fixed seed gives the same bytes in every run, as the standard lays down the output of this
    // generator.
    std::mt19937 random(34);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    folder.write("random/History.db", noise);
    // These two are made ahead because a HistoryStore, not folder.write, puts the files in them.
    std::filesystem::create_directories(folder.path("zeroed"));
    std::filesystem::create_directories(folder.path("damaged"));
    {
        store::HistoryStore history(folder.path("zeroed/History.db"));
        for (int i = 0; i < 50; ++i)
            history.append(historyTest("t" + std::to_string(i), "张三", i, i, 0));
    }
    std::string zeroed = folder.read("zeroed/History.db");
    // Overwrites the first 100 bytes and keeps the records behind them, so a file that was once a
    // good history must be reported in the same words as random bytes.
    std::fill_n(zeroed.begin(), 100, '\0');
    folder.write("zeroed/History.db", zeroed);
    {
        store::HistoryStore history(folder.path("damaged/History.db"));
        // The names alone come to 200 times 100, or 20000 bytes, which makes the file large enough
        // for the damage below.
        for (int i = 0; i < 200; ++i)
            history.append(historyTest("t" + std::to_string(i), std::string(100, 'x'), i, i, 0));
    }
    std::string damaged = folder.read("damaged/History.db");
    // Guards the fill after it: with more than 8192 bytes, at least 4096 are overwritten behind
    // the part that is kept.
    ASSERT_GT(damaged.size(), 8192u);
    // The beginning stays intact, so the file is still recognised as a history and the damage
    // shows when its contents are read. That is why this case expects another message.
    std::fill(damaged.begin() + 4096, damaged.end(), '\xFF');
    folder.write("damaged/History.db", damaged);
    struct Case
    {
        const char* file;
        std::string says;
    };
    const Case cases[] = {
        {"random/History.db", "不是成绩历史: 文件不是数据库, 或文件头已损坏"},
        {"zeroed/History.db", "不是成绩历史: 文件不是数据库, 或文件头已损坏"},
        {"damaged/History.db", "成绩历史已损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        board::BoardData data;
        board::readSource(folder.path(c.file), data);
        // No rows and no notes: records read before the damage was met must not be shown as if
        // they were the whole history.
        EXPECT_TRUE(data.rows.empty());
        EXPECT_TRUE(data.notes.empty());
        ASSERT_EQ(data.errors.size(), 1u);
        const std::string& error = data.errors[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(folder.path(c.file)), std::string::npos) << error;
        // The message must neither take the file for a text in the wrong encoding nor pass on
        // English error texts. The path is part of the message, so a test file's name must not
        // contain these words either.
        for (const char* wrong : {"UTF-16", "记事本", "database", "malformed", "not a"})
            EXPECT_EQ(error.find(wrong), std::string::npos) << error;
    }
}

TEST(CsvExport, QuotesWhatNeedsItAndMarksTheEncoding)
{
    const ZoneForTheTest utc("UTC0");
    std::vector<BoardRow> rows = {row("张,三", 10, 5, "2026-12-16T09:10:00.500Z"),
                                  row("say \"hi\"", 5, 1, "")};
    // Chosen to show the rounding: 58.04 is written as 58.0, and 0.9512 as 95.1%.
    rows[0].speed = 58.04;
    rows[0].accuracy = 0.9512;
    rows[0].sampleDigit = 3;
    const std::string utf8 =
        board::csvOf(rows, board::places(rows), board::CsvEncoding::Utf8WithMark);
    // The mark is compared as three bytes, since substr on this string counts bytes and not
    // characters.
    EXPECT_EQ(utf8.substr(0, 3), "\xEF\xBB\xBF");
    // Local time for the reader (this test's zone is UTC), the stored UTC time for programs;
    // the verdict, its flags and the hall's witness after it (a line made by hand has been
    // through no check, and no hall saw it).
    EXPECT_NE(utf8.find("1,\"张,三\",10,5,0,58.0,95.1%,10,3,2026-12-16 09:10:00,a/Note.ini,,"
                        "2026-12-16T09:10:00.500Z,无法核对: 未经核对,,\r\n"),
              std::string::npos)
        << utf8;
    // Quotes inside a field are doubled and the field is put in quotes.
    EXPECT_NE(utf8.find("\"say \"\"hi\"\"\""), std::string::npos);
    const std::string gbk = board::csvOf(rows, board::places(rows), board::CsvEncoding::Gbk);
    // The code page version has no mark, so the three bytes are cut off before converting; apart
    // from that, both exports must hold the same text.
    EXPECT_EQ(gbk, core::ansiFromUtf8(utf8.substr(3)));
}

TEST(CsvExport, TextThatASpreadsheetWouldEvaluateIsKeptAsText)
{
    struct Case
    {
        const char* name;
        std::string field; ///< the name's field as written
    };
    // A field starting with =, +, -, @, a tab or a CR gets an apostrophe in front and is quoted,
    // even when it has no comma. The last two cases have = and - further inside, where a
    // spreadsheet does not start a formula, and are written unchanged.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
        {"+HYPERLINK(\"http://x\",\"y\")", "\"'+HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=1", "\"'\t=1\""},
        {"\r=1", "\"'\r=1\""},
        {"张=三", "张=三"},
        {"a-b", "a-b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoardRow> rows = {row(c.name, -10, 5, "")};
        // The search text starts with a line end because the record follows the header line. It
        // runs on into the numbers, so an apostrophe in front of -10 would fail as well.
        const std::string csv =
            board::csvOf(rows, board::places(rows), board::CsvEncoding::Utf8WithMark);
        // A negative score is a number, written as one.
        EXPECT_NE(csv.find("\r\n1," + c.field + ",-10,5,0,"), std::string::npos) << csv;
    }
}

TEST(Exports, AStoppedExportLeavesTheLastGoodFileAndNoScratch)
{
    quarvel::testing::TempFolder folder;
    std::vector<BoardRow> rows;
    // The number of rows is tied to the progress count expected at the end; changing it may change
    // that number.
    for (int i = 0; i < 3000; ++i)
        rows.push_back(row("考生" + std::to_string(i), i, i, ""));
    const std::vector<int> places = board::places(rows);
    board::writeXlsx(folder.path("final.xlsx"), rows, places);
    // The bytes of a complete export, kept to prove that the stopped one did not touch the file.
    const std::string good = folder.read("final.xlsx");
    board::WorkProgress stopped;
    // Set before the work begins, so both exports have to look at the flag themselves while they
    // go through the rows.
    stopped.stop = true;
    // csvOf returns its text and writes no file. WorkStopped is its way to say that there is no
    // result, not even a partial one.
    EXPECT_THROW(board::csvOf(rows, places, board::CsvEncoding::Utf8WithMark, &stopped),
                 board::WorkStopped);
    // Aims at the file that already exists: a stop must come before the old contents are replaced.
    EXPECT_THROW(board::writeXlsx(folder.path("final.xlsx"), rows, places, &stopped),
                 board::WorkStopped);
    EXPECT_EQ(folder.read("final.xlsx"), good);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path("")))
        ++entries;
    // The one entry is final.xlsx itself.
    EXPECT_EQ(entries, 1) << "no scratch file left";
    // Work that goes on counts its lines for the window's progress bar.
    board::WorkProgress counted;
    board::csvOf(rows, places, board::CsvEncoding::Utf8WithMark, &counted);
    // The count moves in steps, not line by line: 3000 rows leave it at 2048, so a progress bar
    // should not wait for it to equal the number of rows.
    EXPECT_EQ(counted.done, 2048u);
}

TEST(CsvExport, AnExportThatCannotBeWrittenSaysSoAndLeavesNothingBehind)
{
    quarvel::testing::TempFolder folder;
    // A folder with the target's name cannot be replaced by a file. The other target fails for a
    // different reason: its parent folders do not exist.
    std::filesystem::create_directory(folder.path("taken"));
    for (const std::string& target : {folder.path("no/such/folder/x.csv"), folder.path("taken")}) {
        SCOPED_TRACE(target);
        try {
            board::writeExportFile(target, "data");
            // Reached when no exception came, so a silent failure to write fails the test.
            FAIL() << "no error";
        } catch (const core::Exception& error) {
            // The message is held in the ANSI code page and has to be converted before it can be
            // compared with the UTF-8 text here.
            EXPECT_NE(core::utf8FromAnsi(error.message()).find("无法写入导出文件"),
                      std::string::npos);
        }
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path("")))
        ++entries;
    // The one entry is the folder made above. It also shows that the missing parents were not
    // created on the way.
    EXPECT_EQ(entries, 1) << "no scratch file left";
}

} // namespace
