// The RTF reader: text, formatting and the parts of the format a sample can hold.
#include "core/ansi_text.h"
#include "core/rtf_reader.h"

#include <gtest/gtest.h>

using namespace quarvel::core;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

std::string textOf(const std::string& rtf)
{
    const auto rich = readRtf(rtf);
    return rich ? rich->text : "<not rtf>";
}

TEST(RtfReader, Text)
{
    struct Case
    {
        const char* name;
        std::string rtf;
        AnsiString text;
    };
    const Case cases[] = {
        {"nominal: paragraphs become CR LF", "{\\rtf1 one\\par two\\line three}",
         "one\r\ntwo\r\nthree"},
        {"nominal: source line ends are not text", "{\\rtf1 a\r\nb\nc}", "abc"},
        {"nominal: tab and escapes", "{\\rtf1 a\\tab b\\\\c\\{d\\}}", "a\tb\\c{d}"},
        {"nominal: hex bytes in code page 936", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}",
         A("中文")},
        {"nominal: hex bytes in code page 1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", A("café")},
        {"nominal: font charset decides the code page",
         "{\\rtf1\\ansicpg1252{\\fonttbl{\\f0\\fcharset134 X;}}\\f0 \\'d6\\'d0}", A("中")},
        {"nominal: unicode with fallback", "{\\rtf1\\uc1\\u20013?\\u25991?}", A("中文")},
        {"nominal: unicode with hex fallback", "{\\rtf1\\uc2\\u20013\\'d6\\'d0x}", A("中x")},
        {"nominal: negative unicode", "{\\rtf1\\u-3?}", A("\uFFFD")},
        {"nominal: unicode beyond GBK via surrogates", "{\\rtf1\\u-10176?\\u-9216?}",
         A("\U00020000")},
        {"robustness: out-of-range unicode is dropped", "{\\rtf1 a\\u99999?b}", "ab"},
        {"nominal: table cells and rows",
         "{\\rtf1\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row c}", "a\tb\t\r\nc"},
        {"nominal: skipped destinations",
         "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\*\\generator W;}"
         "{\\header H}{\\pict\\pngblip 0a0b}x{\\*\\unknown y}z}",
         "xz"},
        {"nominal: field result kept, instruction skipped",
         "{\\rtf1{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt link}}}", "link"},
        {"nominal: binary data skipped", std::string("{\\rtf1 a{\\pict\\bin3 }}}b}"), "a"},
        {"nominal: special characters", "{\\rtf1\\emdash\\ldblquote x\\rdblquote\\~y}",
         A("—“x” y")},
        {"robustness: unterminated groups end with the bytes", "{\\rtf1 a{\\b b", "ab"},
        {"robustness: extra closing braces", "{\\rtf1 a}}}b", "ab"},
        {"robustness: font table without fonts", "{\\rtf1{\\fonttbl}\\f3 x}", "x"},
        {"robustness: truncated hex", "{\\rtf1 a\\'d", "a"},
        {"robustness: trailing backslash", "{\\rtf1 a\\", "a"},
        {"robustness: huge bin count", "{\\rtf1 a\\bin999999999999 xyz}", "a"},
        {"nominal: not rtf", "plain text", "<not rtf>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.rtf), c.text);
    }
}

TEST(RtfReader, CharacterRunsCarryFontsSizesColoursAndStyles)
{
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f1\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\f0\\fs24 a{\\b\\cf1 b}{\\i\\ul\\f1\\fs32\\cf2 c}\\plain d}";
    const auto rich = readRtf(rtf);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->text, "abcd");
    ASSERT_EQ(rich->runs.size(), 4u);

    EXPECT_EQ(rich->runs[0].format.fontName, A("宋体"));
    EXPECT_EQ(rich->runs[0].format.halfPoints, 24);
    EXPECT_FALSE(rich->runs[0].format.colour);

    EXPECT_TRUE(rich->runs[1].format.bold);
    EXPECT_EQ(rich->runs[1].format.colour, (Rgb{255, 0, 0}));

    EXPECT_EQ(rich->runs[2].format.fontName, "Arial");
    EXPECT_EQ(rich->runs[2].format.halfPoints, 32);
    EXPECT_TRUE(rich->runs[2].format.italic);
    EXPECT_TRUE(rich->runs[2].format.underline);
    EXPECT_EQ(rich->runs[2].format.colour, (Rgb{0, 0, 255}));

    EXPECT_EQ(rich->runs[3].format, CharFormat{});
    EXPECT_EQ(rich->runs[3].start, 3u);
}

TEST(RtfReader, DeepNestingNeitherCrashesNorRecurses)
{
    const std::string rtf =
        "{\\rtf1 " + std::string(100000, '{') + "deep" + std::string(100000, '}') + "}";
    EXPECT_EQ(textOf(rtf), "deep");
}

} // namespace
