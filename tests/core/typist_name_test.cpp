// Which names the start takes: long ones up to the limit, none that would read as another.
#include "core/ansi_text.h"
#include "core/typist_name.h"

#include <gtest/gtest.h>

#include <string>

using namespace quarvel::core;

namespace {

// Repeats whole characters rather than bytes, so a count given as kLongestName is a count of
// characters whatever their width.
std::string repeated(const std::string& utf8, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += utf8;
    return text;
}

// The cases are written in UTF-8 but judged in the ANSI form that ansiFromUtf8 gives. The limit
// counts characters: kLongestName of them pass at two bytes and at four bytes apiece, and one more
// two-byte character fails. A single invisible, control or direction-changing character refuses
// the whole name, even between ordinary ones.
TEST(TypistName, OnlyANameThatShowsAsItselfIsTaken)
{
    struct Case
    {
        const char* what;
        std::string utf8;
        bool taken;
    };
    const Case cases[] = {
        {"nominal: a Chinese name", "张三", true},
        {"nominal: letters, digits and blanks", "Li Wei 2", true},
        {"nominal: a character GBK lacks, in its GB18030 form", "\xF0\x9F\x98\x80", true},
        {"boundary: the longest name, in two-byte characters", repeated("王", kLongestName), true},
        {"boundary: one character too many", repeated("王", kLongestName + 1), false},
        {"boundary: the longest name, in four-byte characters",
         repeated("\xF0\xA0\x80\x80", kLongestName), true},
        {"robustness: a right-to-left override",
         "\xE2\x80\xAE"
         "三张",
         false},
        {"robustness: a bidirectional isolate", "张\xE2\x81\xA6三", false},
        {"robustness: a zero-width space", "张\xE2\x80\x8B三", false},
        {"robustness: a zero-width no-break space", "\xEF\xBB\xBF张三", false},
        {"robustness: a Hangul filler standing for a blank", "张\xE3\x85\xA4", false},
        {"robustness: a tab", "张\t三", false},
        {"robustness: a C1 control", "张\xC2\x85三", false},
        {"robustness: a tag character", "张\xF3\xA0\x80\x81", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nameShowsAsItself(ansiFromUtf8(c.utf8)), c.taken);
    }
    // Handed over raw, since 0x81 alone is no UTF-8 to convert from. It is a GBK lead byte with no
    // trail byte after it.
    EXPECT_FALSE(nameShowsAsItself("\x81")) << "a byte that forms no character";
}

} // namespace
