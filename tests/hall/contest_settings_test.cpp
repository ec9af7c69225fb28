// Contest.ini read strictly, and the hall's rows checked before the board sees them.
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

TEST(ContestSettings, NoFileMeansNoHall)
{
    TempFolder folder;
    EXPECT_FALSE(hall::readContestSettings(folder.folder()));
}

TEST(ContestSettings, AGoodFileWithItsDefaults)
{
    TempFolder folder;
    folder.write("Contest.ini", "\xEF\xBB\xBF; the hall of room 3\r\n[Contest]\r\n"
                                "Server = host=10.0.0.5 dbname=contest sslmode=require\r\n"
                                "Seat=A01\r\n");
    const auto settings = hall::readContestSettings(folder.folder());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->server, "host=10.0.0.5 dbname=contest sslmode=require");
    EXPECT_EQ(settings->seat, "A01");
    EXPECT_EQ(settings->passwordFile, folder.folder() + "Contest.pgpass");
    EXPECT_EQ(settings->sinceUtc, "");

    const ContestSettings back{"host=h", "B2", "/etc/quarvel/B2.pgpass", "2026-12-16T08:00:00Z"};
    folder.write("Contest.ini", hall::contestFileText(back));
    const auto read = hall::readContestSettings(folder.folder());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->passwordFile, back.passwordFile);
    EXPECT_EQ(read->sinceUtc, back.sinceUtc);
}

struct BadFile
{
    const char* text;
    const char* named; ///< what the message must name
};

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
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder folder;
        folder.write("Contest.ini", c.text);
        try {
            hall::readContestSettings(folder.folder());
            ADD_FAILURE() << "accepted";
        } catch (const hall::HallError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos)
                << "a password shown in a message";
        }
    }
}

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
            "100,200,300"};
}

TEST(HallRows, AGoodRowIsTheBoardsLine)
{
    std::string why;
    const auto row = hall::hallRowOf(goodFields(), why);
    ASSERT_TRUE(row) << why;
    EXPECT_EQ(row->row.name, "张三");
    EXPECT_EQ(row->row.score, 950);
    EXPECT_EQ(row->row.sampleDigit, 3);
    EXPECT_EQ(*row->row.speed, 58.5);
    EXPECT_EQ(row->arrival, 17);
    EXPECT_EQ(row->row.source, "大厅 A01");
    EXPECT_EQ(row->row.arrivedUtc, "2026-12-16 09:10:01");
    EXPECT_EQ(row->row.typedEvery10s, (std::vector<std::int64_t>{100, 200, 300}));
}

std::string longCurve()
{
    std::string curve = "1";
    for (int i = 0; i < 10000; ++i)
        curve += ",1";
    return curve;
}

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
            EXPECT_EQ(hall::validUtf8(row->row.name, core::kLongestName * 4), row->row.name);
            EXPECT_LE(row->row.name.size(), core::kLongestName * 4);
            EXPECT_LE(row->row.typedEvery10s.size(), 61u) << "more points than 10 minutes hold";
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    std::string why;
    EXPECT_FALSE(hall::hallRowOf(Fields(3, "x"), why));
    EXPECT_EQ(hall::validUtf8("\xFF"
                              "a\xE5\xBC",
                              100),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(hall::validUtf8("张三", 5), "张");
}

} // namespace
