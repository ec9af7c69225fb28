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
        // Short GBK texts that are valid UTF-8 too: read as UTF-8 they would be Latin, Greek
        // or Cyrillic, so they stay code page 936.
        {"nominal: GBK 谢谢 (UTF-8 лл)", "\xD0\xBB\xD0\xBB", A("谢谢")},
        {"nominal: GBK 学习 (UTF-8 ѧϰ)", "\xD1\xA7\xCF\xB0", A("学习")},
        {"nominal: GBK 山水 (UTF-8 ɽˮ)", "\xC9\xBD\xCB\xAE", A("山水")},
        {"nominal: GBK 茅 (UTF-8 é)", "\xC3\xA9", A("茅")},
        {"nominal: GBK among ASCII (UTF-8 abcģ def)", "abc\xC4\xA3 def", A("abc模 def")},
        {"nominal: GBK that is no UTF-8", "\xC4\xE3\xBA\xC3", A("你好")},
        // UTF-8 Chinese texts whose bytes also pair up as GBK: plainly Chinese in UTF-8.
        {"mended: UTF-8 你好世界 (GBK 浣犲ソ涓栫晫)", "你好世界", A("你好世界")},
        {"mended: UTF-8 张三 (GBK 寮犱笁)", "张三", A("张三")},
        {"mended: UTF-8 打字测试 with ASCII", "A01 打字测试\n", A("A01 打字测试\r\n")},
        {"mended: UTF-8 with Chinese punctuation", "你好，世界。", A("你好，世界。")},
        {"mended: UTF-8 that is no GBK", "abc中文def", A("abc中文def")},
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
