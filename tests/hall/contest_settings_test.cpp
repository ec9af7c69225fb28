// Contest.ini read strictly, and the hall's rows checked before the board sees them.
#include "core/keystroke_log.h"
#include "core/typist_name.h"
#include "hall/contest_settings.h"
#include "hall/hall_error.h"
#include "hall/hall_rows.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace quarvel;
using hall::ContestSettings;
using quarvel::testing::TempFolder;

namespace {

// A missing file gives an empty optional and no exception, which keeps "no hall" apart from a file
// that is there but wrong: that one throws HallError.
TEST(ContestSettings, NoFileMeansNoHall)
{
    TempFolder folder;
    EXPECT_FALSE(hall::readContestSettings(folder.folder()));
}

TEST(ContestSettings, AGoodFileWithItsDefaults)
{
    TempFolder folder;
    // The Server value has equals signs of its own, so a line must be split at the first one. The
    // byte-order mark, the comment line and the CR LF ends must leave no trace in the values.
    folder.write("Contest.ini", "\xEF\xBB\xBF; the hall of room 3\r\n[Contest]\r\n"
                                "Server = host=10.0.0.5 dbname=contest sslmode=require\r\n"
                                "Seat=A01\r\n");
    const auto settings = hall::readContestSettings(folder.folder());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->server, "host=10.0.0.5 dbname=contest sslmode=require");
    EXPECT_EQ(settings->seat, "A01");
    // The default is joined by plain concatenation, so the folder's path has to end in a separator
    // already.
    EXPECT_EQ(settings->passwordFile, folder.folder() + "Contest.pgpass");
    EXPECT_EQ(settings->sinceUtc, "");
    EXPECT_TRUE(settings->keyboardOnly) << "a hall refuses what no keyboard typed";
    EXPECT_EQ(settings->hallSeats, 0) << "an older set-up's file: the hall logs in at once";

    // Filled by position: server, seat, password file, since, keyboard-only, hall seats. A member
    // added or moved in ContestSettings shifts these values. The last four differ from the
    // defaults checked above, so a key that contestFileText left out would show up as a default on
    // reading back.
    const ContestSettings back{"host=h", "B2", "/etc/quarvel/B2.pgpass", "2026-12-16T08:00:00Z",
                               false,    480};
    folder.write("Contest.ini", hall::contestFileText(back));
    const auto read = hall::readContestSettings(folder.folder());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->passwordFile, back.passwordFile);
    EXPECT_EQ(read->sinceUtc, back.sinceUtc);
    EXPECT_FALSE(read->keyboardOnly) << "the organiser's choice to score and flag it";
    EXPECT_EQ(read->hallSeats, 480);
}

// A file that must be refused, with a part of the message that tells the organiser where to look.
struct BadFile
{
    const char* text;
    const char* named; ///< what the message must name
};

// The connection string has to parse and may carry neither a password nor a user. Under [Other]
// both required keys are missing and Server is the one reported, so it is checked before Seat. A
// line without an equals sign has no key to name, so its number is given instead, counted from 1
// with the section's line included.
TEST(ContestSettings, AMissingOrWrongKeyIsRefusedByName)
{
    const BadFile cases[] = {
        {"[Contest]\nSeat=A01\n", "Server"},
        {"[Contest]\nServer=\nSeat=A01\n", "Server"},
        {"[Contest]\nServer=host=h port\nSeat=A01\n", "Server"},
        {"[Contest]\nServer=host='h dbname=x\nSeat=A01\n", "Server"},
        {"[Contest]\nServer=host=h password=secret\nSeat=A01\n", "Server"},
        {"[Contest]\nServer=host=h user=A02\nSeat=A01\n", "Server"},
        {"[Contest]\nServer=host=h\n", "Seat"},
        {"[Contest]\nServer=host=h\nSeat=1A\n", "Seat"},
        {"[Contest]\nServer=host=h\nSeat=A01; DROP ROLE x\n", "Seat"},
        {"[Contest]\nServer=host=h\nSeat=A01\nSince=yesterday\n", "Since"},
        {"[Contest]\nServer=host=h\nSeat=A01\nSince=2026-13-45\n", "Since"},
        {"[Other]\nServer=host=h\nSeat=A01\n", "Server"},
        {"[Contest]\nServer=host=h\nSeat A01\n", "第 3 行"},
        {"[Contest]\nServer=host=h\nSeat=A01\nKeyboardOnly=maybe\n", "KeyboardOnly"},
        {"[Contest]\nServer=host=h\nSeat=A01\nHallSeats=-3\n", "HallSeats"},
        {"[Contest]\nServer=host=h\nSeat=A01\nHallSeats=500 seats\n", "HallSeats"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder folder;
        folder.write("Contest.ini", c.text);
        try {
            hall::readContestSettings(folder.folder());
            // Reached when the read returns normally. The failure is recorded and the loop goes on
            // to the next file.
            ADD_FAILURE() << "accepted";
        } catch (const hall::HallError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
            // Looked for in all the messages, though just the password= case has the word in its
            // text. A message that quoted the refused connection string would fail here.
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos)
                << "a password shown in a message";
        }
    }
}

// One file and its outcome: either said or seat is set and the other is nullptr.
struct ReadFile
{
    const char* what;
    const char* text;
    const char* said; ///< part of the error expected, or nullptr for a file read
    const char* seat; ///< the seat read
};

// Line ends, blanks and section names are taken literally. Tabs, vertical tabs and form feeds
// count as blanks around keys and values, but names must match in case and the brackets must stand
// alone on their line. Only LF ends a line: with a lone CR the Server value becomes "host=h", CR,
// "Seat=A01", which is no valid connection string. A malformed line is reported even outside
// [Contest], ahead of the missing Server key.
TEST(ContestSettings, TheFileIsReadLineByLine)
{
    const ReadFile cases[] = {
        {"nominal: blanks and CR LF around keys and values",
         "[Contest]\r\n  Server \t= host=h \r\n\tSeat\v=\fA01  \r\n", nullptr, "A01"},
        {"nominal: the section's line between blanks", "  [Contest] \t\nServer=host=h\nSeat=A01\n",
         nullptr, "A01"},
        {"nominal: the last of two equal keys", "[Contest]\nServer=host=h\nSeat=A01\nSeat=B02\n",
         nullptr, "B02"},
        {"nominal: comments of both kinds, anywhere",
         "; a\n# b\n[Contest]\n;Seat=X\n#Seat=Y\nServer=host=h\nSeat=A01\n", nullptr, "A01"},
        {"nominal: a line with no key is no error", "[Contest]\n=x\nServer=host=h\nSeat=A01\n",
         nullptr, "A01"},
        {"nominal: no line end at the end", "[Contest]\nServer=host=h\nSeat=A01", nullptr, "A01"},
        {"robustness: keys before any section are no contest's",
         "Seat=A01\n[Contest]\nServer=host=h\n", "Seat 没有写", nullptr},
        {"robustness: a later section ends the contest's",
         "[Contest]\nServer=host=h\n[Other]\nSeat=A01\n", "Seat 没有写", nullptr},
        {"robustness: the section's name in another case", "[contest]\nServer=host=h\nSeat=A01\n",
         "Server 没有写", nullptr},
        {"robustness: blanks inside the brackets", "[ Contest ]\nServer=host=h\nSeat=A01\n",
         "Server 没有写", nullptr},
        {"robustness: text after the brackets", "[Contest] ; x\nServer=host=h\nSeat=A01\n",
         "Server 没有写", nullptr},
        {"robustness: a key in another case", "[Contest]\nServer=host=h\nseat=A01\n", "Seat 没有写",
         nullptr},
        {"robustness: a lone CR ends no line", "[Contest]\nServer=host=h\rSeat=A01\n",
         "Server 不是有效的连接串", nullptr},
        {"robustness: a bad line outside the section is shown, blanks dropped",
         "[Other]\r\n  foo bar \r\n", "第 2 行不是 键=值: foo bar", nullptr},
        {"robustness: blank lines are counted", "[Contest]\r\n\r\n\r\nSeat A01\r\n",
         "第 4 行不是 键=值: Seat A01", nullptr},
        {"robustness: the byte-order mark is no part of the first line",
         "\xEF\xBB\xBF"
         "foo\n",
         "第 1 行不是 键=值: foo", nullptr},
        {"robustness: a second mark is",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "foo\n",
         "第 1 行不是 键=值: \xEF\xBB\xBF"
         "foo",
         nullptr},
    };
    for (const ReadFile& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.write("Contest.ini", c.text);
        try {
            const auto settings = hall::readContestSettings(folder.folder());
            // A failed ASSERT returns from the whole test, so the later cases do not run; it
            // guards the dereference of settings below.
            ASSERT_TRUE(settings);
            // A file that should have been refused is caught here, and its null seat then skips
            // the comparison below.
            EXPECT_EQ(c.said, nullptr) << "accepted";
            if (c.seat) {
                EXPECT_EQ(settings->seat, c.seat);
            }
        } catch (const hall::HallError& error) {
            // Has to come before the search below, because find must not be given a null pointer.
            // It also stops on a good file that was refused.
            ASSERT_NE(c.said, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
        }
    }
}

// Two forms are taken: a bare date, or a date with T, full seconds and a closing Z. The day is
// checked against its month and year, so 29 February passes in 2028 and fails in 2026, and hours
// end at 23. An empty text is no time here, although sinceUtc is empty when the file has no Since
// key. 1970-01-01 is refused although the calendar has it.
TEST(ContestSettings, SinceIsARealUtcTime)
{
    struct Case
    {
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"2026-12-16", true},
        {"2026-12-16T08:00:00Z", true},
        {"2028-02-29", true},
        {"2026-12-31T23:59:59Z", true},
        {"2026-13-45", false},
        {"2026-02-29", false},
        {"2026-04-31", false},
        {"2026-00-10", false},
        {"2026-12-16T08:00", false},
        {"2026-12-16T08:00:00", false},
        {"2026-12-16T24:00:00Z", false},
        {"2026-12-16T08:60:00Z", false},
        {"2026-12-16 08:00:00Z", false},
        {"1970-01-01", false},
        {"yesterday", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hall::isUtcTime(c.text), c.taken) << c.text;
}

using Fields = std::vector<std::optional<std::string>>;

// A row as the server's text fields, in the order hallRowOf expects, with std::nullopt for a field
// that has no value. The tests below spoil one field by its index: 0 seat, 2 name, 4 minutes, 6
// score, 9 speed, 10 accuracy, 14 curve, 15 digest, 16 log, 17 round, 18 lateness. A field
// inserted here moves those after it, and the indexes in the tests must move too.
Fields goodFields()
{
    return {"A01",
            "6f1c2a4e-0000-4000-8000-000000000001",
            "张三",
            "2026-12-16T09:10:00.000Z",
            "10",
            "3",
            "950",
            "1150",
            "50",
            "58.5",
            "0.97",
            "finished",
            "2026-12-16 09:10:01",
            "17",
            "100,200,300",
            std::string(64, 'c'),
            "00d5c5ff",
            "",
            "0"};
}

TEST(HallRows, AGoodRowIsTheBoardsLine)
{
    // Receives the reason when hallRowOf returns nothing.
    std::string why;
    const auto row = hall::hallRowOf(goodFields(), why);
    ASSERT_TRUE(row) << why;
    EXPECT_EQ(row->row.name, "张三");
    EXPECT_EQ(row->row.score, 950);
    EXPECT_EQ(row->row.sampleDigit, 3);
    // 58.5 has an exact binary form, so plain equality holds. The speed is an optional, hence the
    // dereference.
    EXPECT_EQ(*row->row.speed, 58.5);
    EXPECT_EQ(row->arrival, 17);
    // Made from the seat in field 0, not sent by the server.
    EXPECT_EQ(row->row.source, "大厅 A01");
    EXPECT_EQ(row->row.arrivedUtc, "2026-12-16 09:10:01");
    EXPECT_EQ(row->row.typedEvery10s, (std::vector<std::int64_t>{100, 200, 300}));
    EXPECT_EQ(row->row.roundId, "") << "a test outside any round";
}

// The two fields fail differently. A round id that is not in lower-case form refuses the row,
// whereas a lateness that is no number or is negative is read as 0 and the row stays: "-5" gives
// 0, "1250" gives 1250.
TEST(HallRows, ARowBelongsToTheRoundItNamesInTheServersFormOrIsNoted)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> roundId;
        std::optional<std::string> lateness;
        bool kept;
        std::int64_t latenessRead;
    };
    const Case cases[] = {
        {"a round and its lateness", "6a1f3c2e-5b4d-4e8f-9a0b-1c2d3e4f5a6b", "1250", true, 1250},
        {"no round", "", "0", true, 0},
        {"a round id in capitals", "6A1F3C2E-5B4D-4E8F-9A0B-1C2D3E4F5A6B", "0", false, 0},
        {"a round id that is no id", "round-1' OR true", "0", false, 0},
        {"a lateness that is no number", "", "soon", true, 0},
        {"a lateness below zero", "6a1f3c2e-5b4d-4e8f-9a0b-1c2d3e4f5a6b", "-5", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fields fields = goodFields();
        fields[17] = c.roundId;
        fields[18] = c.lateness;
        std::string why;
        const auto row = hall::hallRowOf(fields, why);
        ASSERT_EQ(row.has_value(), c.kept) << why;
        if (row) {
            EXPECT_EQ(row->row.roundId, c.roundId.value_or(""));
            EXPECT_EQ(row->row.startLatenessMs, c.latenessRead);
        }
    }
}

// The digest is empty or exactly 64 lower-case hex digits. The log is empty or an even number of
// them, up to kLongestKeystrokeLog bytes once decoded. Anything else refuses the whole row rather
// than dropping the field.
TEST(HallRows, TheDigestAndTheLogAreReadAsTheProgramWroteThemOrTheRowIsNoted)
{
    std::string why;
    const auto row = hall::hallRowOf(goodFields(), why);
    ASSERT_TRUE(row) << why;
    EXPECT_EQ(row->row.sampleSha256, std::string(64, 'c'));
    // The length is given because the first byte is zero: without it the string would end there
    // and be empty. "00d5c5ff" decodes to the four bytes 00 D5 C5 FF.
    EXPECT_EQ(row->row.keystrokeLog, std::string("\0\xD5\xC5\xFF", 4)) << "the bytes, not the hex";

    struct Case
    {
        const char* what;
        std::size_t field;
        std::optional<std::string> value;
        bool kept;
    };
    // The bound counts decoded bytes and a byte takes two digits, so this is the longest text
    // still taken; the two digits added in the last case make one byte too many.
    const std::string atBound(core::kLongestKeystrokeLog * 2, 'a');
    const Case cases[] = {
        {"no digest: a test of the box's own text", 15, "", true},
        {"a digest in capitals", 15, std::string(64, 'C'), false},
        {"a digest a digit short", 15, std::string(63, 'c'), false},
        {"a digest of other letters", 15, std::string(63, 'c') + "g", false},
        {"no log: a test from before logs were kept", 16, "", true},
        {"a log of a half byte", 16, "00d", false},
        {"a log in capitals", 16, "00D5", false},
        {"a log in the server's own form", 16, "\\x00d5", false},
        {"a log with a space", 16, "00 d5", false},
        {"a log at the bound", 16, atBound, true},
        {"a log a byte over the bound", 16, atBound + "00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fields fields = goodFields();
        fields[c.field] = c.value;
        const auto read = hall::hallRowOf(fields, why);
        EXPECT_EQ(read.has_value(), c.kept) << why;
        if (read && c.field == 16) {
            // Two digits must give one byte, so nothing was cut from a log that was kept. An empty
            // log fits too, as 0 times 2.
            EXPECT_EQ(read->row.keystrokeLog.size() * 2, c.value->size());
        }
    }
}

// Gives 10001 points, the first one and 10000 more, far beyond what a ten-minute test can hold.
std::string longCurve()
{
    std::string curve = "1";
    for (int i = 0; i < 10000; ++i)
        curve += ",1";
    return curve;
}

// Fields the board ranks or orders by cannot be repaired, so a bad score, speed, accuracy,
// duration or time refuses the row. A name with bad bytes or too many of them, a damaged curve and
// a missing sample are mended or left out, and the row is kept. Accuracy is a fraction: 0.97 is 97
// %, so "5" would be 500 %. The score with 23 digits is past the largest 64-bit number, which has
// 19.
TEST(HallRows, WhatAServerMustNotSendIsNotedOrMadeHarmless)
{
    struct Case
    {
        const char* what;
        std::size_t field;
        std::optional<std::string> value;
        bool kept;
    };
    const Case cases[] = {
        {"a score that is no number", 6, "9e99x", false},
        {"a score past 64 bits", 6, "99999999999999999999999", false},
        {"no score", 6, std::nullopt, false},
        {"a speed that is not finite", 9, "inf", false},
        {"a seat that is no seat", 0, "A01'; --", false},
        {"no name", 2, "", false},
        {"no sample", 5, std::nullopt, true},
        {"a name of bytes that are no UTF-8", 2, std::string("\xFF\xFE\xC0\x80 x"), true},
        {"a name of a megabyte", 2, std::string(1 << 20, 'a'), true},
        {"a curve with garbage", 14, "1,2,x,4", true},
        {"a curve longer than its test", 14, longCurve(), true},
        {"a speed of 1e300", 9, "1e300", false},
        {"an accuracy of 500 %", 10, "5", false},
        {"a test of 0 minutes", 4, "0", false},
        {"a finish in the year 294276", 3, "294276-12- 1T00:00:", false},
        {"an arrival that is no time", 12, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fields fields = goodFields();
        fields[c.field] = c.value;
        std::string why;
        const auto row = hall::hallRowOf(fields, why);
        EXPECT_EQ(row.has_value(), c.kept) << why;
        if (row) {
            // A second pass that changes nothing proves that the stored name is valid UTF-8
            // already and within the limit.
            EXPECT_EQ(hall::validUtf8(row->row.name, core::kLongestName * 4), row->row.name);
            // A UTF-8 character takes at most four bytes, so this is the room the longest name can
            // need.
            EXPECT_LE(row->row.name.size(), core::kLongestName * 4);
            // The rows kept here have 10 minutes in field 4: 600 seconds at one point per 10 make
            // 60, and one more is allowed.
            EXPECT_LE(row->row.typedEvery10s.size(), 61u) << "more points than 10 minutes hold";
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    std::string why;
    // Three fields instead of nineteen: the count must be checked before fields are read by index.
    EXPECT_FALSE(hall::hallRowOf(Fields(3, "x"), why));
    // FF gives one replacement, and the unfinished E5 BC gives two, one per byte. The literal is
    // split after FF because the letter a would otherwise be read as a further hex digit of the
    // escape.
    EXPECT_EQ(hall::validUtf8("\xFF"
                              "a\xE5\xBC",
                              100),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // Each of the two characters takes three bytes, so five bytes leave room for just the first.
    EXPECT_EQ(hall::validUtf8("张三", 5), "张");
}

struct CutText
{
    const char* what;
    std::string bytes;
    // Counts the bytes of the result, not of the input. A bad byte grows to three when it is
    // replaced: "a" and FF need 4, and with 3 only "a" is kept.
    std::size_t limit;
    std::string kept;
};

// Output stops at the first character or replacement that does not fit, even if a shorter one
// follows: a three-byte character and then "a" within 2 bytes give nothing. Replacements are
// counted by byte, not by sequence, so the overlong C0 80 and E0 80 AF make five. With three bad
// bytes and a limit of 7, two replacements take 6 and a third would reach 9.
TEST(HallRows, ATextIsValidUtf8CutAtACharactersEnd)
{
    const std::string r = "\xEF\xBF\xBD"; // each byte that is no UTF-8 is shown as U+FFFD
    const CutText cases[] = {
        {"nominal: all of it", "a\xC2\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 100,
         "a\xC2\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"nominal: nothing within no bytes", "abc", 0, ""},
        {"nominal: cut before the character the limit halves", "a\xE4\xB8\xAD", 3, "a"},
        {"nominal: cut at a four-byte character", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7,
         "\xF0\x9F\x98\x80"},
        {"nominal: nothing after a cut, though it would fit",
         "\xE4\xB8\xAD"
         "a",
         2, ""},
        {"robustness: cut short", "\xE4\xB8", 100, r + r},
        {"robustness: cut short before ASCII", "\xE4\xB8x", 100, r + r + "x"},
        {"robustness: a lone continuation byte",
         "\x80"
         "a",
         100, r + "a"},
        {"robustness: overlong", "\xC0\x80\xE0\x80\xAF", 100, r + r + r + r + r},
        {"robustness: overlong four bytes", "\xF0\x8F\xBF\xBF", 100, r + r + r + r},
        {"robustness: a surrogate", "\xED\xA0\x80", 100, r + r + r},
        {"robustness: beyond U+10FFFF", "\xF4\x90\x80\x80", 100, r + r + r + r},
        {"robustness: five- and six-byte leads", "\xF8\x88\x80\x80\x80\xFC", 100,
         r + r + r + r + r + r},
        {"robustness: a replacement the limit has no room for", "a\xFF", 3, "a"},
        {"robustness: a replacement that just fits", "a\xFF", 4, "a" + r},
        {"robustness: the limit cuts a run of replacements", "\xFF\xFF\xFF", 7, r + r},
    };
    for (const CutText& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hall::validUtf8(c.bytes, c.limit), c.kept);
    }
}

} // namespace
