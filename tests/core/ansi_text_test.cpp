// Code page 936 text: nothing typed is lost on the way in or out.
#include "core/ansi_text.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <vector>

using namespace quarvel::core;

namespace {

TEST(AnsiText, ChineseTakesTwoBytesAndAsciiOne)
{
    EXPECT_EQ(ansiFromUtf8("中a"), "\xD6\xD0"
                                   "a");
    EXPECT_EQ(utf8FromAnsi("\xD6\xD0"
                           "a"),
              "中a");
}

TEST(AnsiText, CharactersBeyondGbkTakeTheirGb18030Form)
{
    // U+20000 (CJK extension B) and an emoji are not in GBK; GB18030 has four bytes for them.
    for (const char* text : {"\U00020000", "\U0001F600", "€", "ǹ"}) {
        SCOPED_TRACE(text);
        const AnsiString ansi = ansiFromUtf8(text);
        EXPECT_NE(ansi.find_first_not_of('?'), std::string::npos);
        EXPECT_EQ(utf8FromAnsi(ansi), text);
    }
    EXPECT_EQ(ansiFromUtf8("\U00020000").size(), 4u);
}

TEST(AnsiText, MalformedBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(utf8FromAnsi("a\xD6"), "a\uFFFD"); // a lead byte with no trail
    EXPECT_EQ(utf8FromAnsi("\xFF"
                           "b"),
              "\uFFFD"
              "b");
    EXPECT_EQ(utf8FromAnsi(ansiFromUtf8("x\xC3")), "x\uFFFD"); // truncated UTF-8
}

/** What iconv makes of one character: code page 936 where it has one, else GB18030. */
std::string iconvAnsi(const std::string& utf8)
{
    for (const char* target : {"CP936", "GB18030"}) {
        iconv_t cd = iconv_open(target, "UTF-8");
        char out[16];
        char* src = const_cast<char*>(utf8.data());
        std::size_t srcLeft = utf8.size();
        char* dst = out;
        std::size_t dstLeft = sizeof out;
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        iconv_close(cd);
        if (rc != static_cast<std::size_t>(-1))
            return std::string(out, static_cast<std::size_t>(dst - out));
    }
    return {};
}

TEST(AnsiText, AgreesWithIconvForEveryCharacter)
{
    std::vector<char32_t> points;
    for (char32_t cp = 1; cp < 0x10000; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            points.push_back(cp);
    for (char32_t cp = 0x10000; cp <= 0x10FFFF; cp += 0x1111)
        points.push_back(cp);
    points.push_back(0x10FFFF);
    int mismatches = 0;
    for (const char32_t cp : points) {
        std::string utf8;
        if (cp < 0x80)
            utf8 = std::string(1, static_cast<char>(cp));
        else if (cp < 0x800)
            utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000)
            utf8 = {static_cast<char>(0xE0 | (cp >> 12)),
                    static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        else
            utf8 = {static_cast<char>(0xF0 | (cp >> 18)),
                    static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        const AnsiString ansi = ansiFromUtf8(utf8);
        const std::string expected = iconvAnsi(utf8);
        if (expected.empty()) // a few private-use points that no form of GB18030 here holds
            continue;
        if (ansi != expected || utf8FromAnsi(ansi) != utf8)
            if (++mismatches < 5)
                ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(AnsiText, BoxTextFromUtf16)
{
    EXPECT_EQ(ansiFromUtf16Lines(u"中a\nb"), "\xD6\xD0"
                                             "a\r\nb");
    EXPECT_EQ(ansiFromUtf16Lines(u"\U00020000"), ansiFromUtf8("\U00020000"));
    EXPECT_EQ(ansiFromUtf16Lines(std::u16string(1, char16_t(0xD800))), ansiFromUtf8("\uFFFD"));
}

TEST(AnsiText, CharacterLengths)
{
    const AnsiString text = "a\xD6\xD0"
                            "\x95\x32\x82\x36";
    EXPECT_EQ(ansiCharLength(text, 0), 1u);
    EXPECT_EQ(ansiCharLength(text, 1), 2u);
    EXPECT_EQ(ansiCharLength(text, 3), 4u);
}

TEST(AnsiText, Utf16AndOtherCodePages)
{
    EXPECT_EQ(ansiFromUtf16(std::string("\x2D\x4E\x61\x00", 4), false), "\xD6\xD0"
                                                                        "a");
    EXPECT_EQ(ansiFromUtf16(std::string("\x4E\x2D\x00\x61", 4), true), "\xD6\xD0"
                                                                       "a");
    EXPECT_EQ(ansiFromCodePage("\xE9", 1252), ansiFromUtf8("é"));
    EXPECT_EQ(ansiFromCodePage("\xD6\xD0", 936), "\xD6\xD0");
}

} // namespace
