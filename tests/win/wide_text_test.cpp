// The window layer's edge: code page 936 to a box's UTF-16 and back, line ends as a box holds them.
#include "win/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel::win {
namespace {

struct BoxRow
{
    const char* name;
    std::string ansi; ///< the core's text
    std::wstring box; ///< the same text as a rich edit box holds it
};

const BoxRow kBoxRows[] = {
    {"nominal: Chinese and ASCII",
     "\xC1\xB7\xCF\xB0"
     "A1",
     L"\u7EC3\u4E60A1"},
    {"nominal: CR LF is the box's paragraph end", "a\r\nb", L"a\rb"},
    {"nominal: an empty line", "\r\n\r\n", L"\r\r"},
    {"nominal: a character beyond the BMP, GB18030's four bytes, a surrogate pair",
     "\x95\x32\x82\x36", L"\U00020000"},
    {"nominal: a character GBK lacks in the BMP keeps its four-byte form", "\x81\x30\x81\x30",
     L"\u0080"},
};

TEST(WideText, boxTextAndBack)
{
    for (const BoxRow& row : kBoxRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(boxTextFromAnsi(row.ansi), row.box);
        EXPECT_EQ(ansiFromBoxText(row.box), row.ansi);
    }
}

struct LineEndRow
{
    const char* name;
    std::wstring box;
    std::string ansi;
};

const LineEndRow kLineEndRows[] = {
    {"nominal: Shift+Enter's line break (VT) is a line end of the typed text", L"a\vb", "a\r\nb"},
    {"robustness: a box that reports CR LF gives one line end, not two", L"a\r\nb", "a\r\nb"},
    {"robustness: a lone LF is a line end too", L"a\nb", "a\r\nb"},
    {"robustness: half a surrogate pair becomes U+FFFD's GB18030 form", L"\xD800",
     "\x84\x31\xA4\x37"},
};

TEST(WideText, everyLineEndOfABoxIsCrLf)
{
    for (const LineEndRow& row : kLineEndRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ansiFromBoxText(row.box), row.ansi);
    }
}

TEST(WideText, aByteThatFormsNoCharacterShowsAsTheReplacementCharacter)
{
    EXPECT_EQ(wideFromAnsi("a\xFF"), L"a\uFFFD");
}

} // namespace
} // namespace quarvel::win
