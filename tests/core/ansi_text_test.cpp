// Code page 936 text: nothing typed is lost on the way in or out.
#include "core/ansi_text.h"

#include <gtest/gtest.h>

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
