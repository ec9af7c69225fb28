// Loading sample and notice files: plain text, rich text and the errors of a bad file.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/text_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace quarvel::core;
using quarvel::testing::TempFolder;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

TEST(TextFile, PlainText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        AnsiString text;
    };
    const Case cases[] = {
        {"nominal: code page 936 byte for byte", "\xD6\xD0\xCE\xC4", A("中文")},
        {"nominal: CR LF kept", "a\r\nb", "a\r\nb"},
        {"nominal: Unix line ends", "a\nb\n", "a\r\nb\r\n"},
        {"nominal: old Mac line ends", "a\rb", "a\r\nb"},
        {"nominal: LF CR is two line ends", "a\n\rb", "a\r\n\r\nb"},
        {"mended: UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "中文",
         A("中文")},
        {"mended: UTF-8 without a byte-order mark", "中文\n", A("中文\r\n")},
        {"mended: UTF-16 little-endian", std::string("\xFF\xFE\x2D\x4E\x0A\x00", 6), A("中\r\n")},
        {"mended: UTF-16 big-endian", std::string("\xFE\xFF\x4E\x2D", 4), A("中")},
        {"nominal: empty", "", ""},
        {"nominal: ASCII only stays as it is", "abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainTextFromBytes(c.bytes), c.text);
    }
}

TEST(TextFile, RichTextIsReadAsRtfAndAnythingElseAsPlain)
{
    TempFolder folder;
    folder.write("rich.txt", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red\\par}");
    folder.write("plain.txt", "{not rtf}");
    const RichText rich = loadTextFile(folder.path("rich.txt"));
    EXPECT_EQ(rich.text, "red\r\n");
    ASSERT_FALSE(rich.runs.empty());
    EXPECT_EQ(rich.runs[0].format.colour, (Rgb{255, 0, 0}));
    const RichText plain = loadTextFile(folder.path("plain.txt"));
    EXPECT_EQ(plain.text, "{not rtf}");
    EXPECT_TRUE(plain.runs.empty());
}

} // namespace
