// Bytes that are no UTF-8, as each reader of UTF-8 in the core takes them: the code points, the
// code page 936 text and the yes-or-no must agree on what is a character and what is not.
#include "core/ansi_text.h"
#include "core/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace quarvel::core;

namespace {

struct BadUtf8
{
    const char* what;
    std::string bytes;
    std::u32string codePoints; ///< U+FFFD for each byte given up
    bool valid;
};

constexpr char32_t R = 0xFFFD;

const BadUtf8 kCases[] = {
    {"nominal: ASCII, two, three and four bytes", "a\xC2\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
     U"a\u00A9\u4E2D\U0001F600", true},
    {"nominal: the last code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
    {"nominal: the edges of the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000", true},
    {"nominal: NUL is a character", std::string("a\0b", 3), std::u32string(U"a\0b", 3), true},
    {"robustness: a lone continuation byte", "\x80", {R}, false},
    {"robustness: continuation bytes in a row", "\x80\xBF\x80", {R, R, R}, false},
    {"robustness: two bytes cut short", "\xC3", {R}, false},
    {"robustness: three bytes cut short", "a\xE4\xB8", {U'a', R, R}, false},
    {"robustness: four bytes cut short", "\xF0\x9F\x98", {R, R, R}, false},
    {"robustness: a cut character before ASCII", "\xE4\xB8x", {R, R, U'x'}, false},
    {"robustness: a lead before a lead", "\xE4\xE4\xB8\xAD", {R, U'\u4E2D'}, false},
    {"robustness: overlong two bytes (C0)", "\xC0\x80", {R, R}, false},
    {"robustness: overlong two bytes (C1)", "\xC1\xBF", {R, R}, false},
    {"robustness: overlong three bytes", "\xE0\x80\xAF", {R, R, R}, false},
    {"robustness: overlong three bytes, the largest", "\xE0\x9F\xBF", {R, R, R}, false},
    {"robustness: overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}, false},
    {"robustness: a high surrogate", "\xED\xA0\x80", {R, R, R}, false},
    {"robustness: a low surrogate", "\xED\xBF\xBF", {R, R, R}, false},
    {"robustness: a surrogate pair as CESU-8",
     "\xED\xA0\xBD\xED\xB8\x80",
     {R, R, R, R, R, R},
     false},
    {"robustness: beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
    {"robustness: a lead F5", "\xF5\x80\x80\x80", {R, R, R, R}, false},
    {"robustness: a five-byte lead", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}, false},
    {"robustness: a six-byte lead", "\xFC\x84\x80\x80\x80\x80", {R, R, R, R, R, R}, false},
    {"robustness: FE and FF", "\xFE\xFF", {R, R}, false},
    {"robustness: a good character after a bad one", "\xFF\xC2\xA9", {R, U'\u00A9'}, false},
    {"robustness: code page 936 bytes", "\xD6\xD0\xCE\xC4", {R, R, R, R}, false},
};

TEST(BadUtf8, EveryReaderGivesUpTheSameBytes)
{
    for (const BadUtf8& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codePointsFromUtf8(c.bytes), c.codePoints);
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
        // Back from code page 936 through its own tables: each byte given up is one U+FFFD.
        EXPECT_EQ(utf8FromAnsi(ansiFromUtf8(c.bytes)), utf8FromCodePoints(c.codePoints));
        // UTF-16 holds the same code points.
        EXPECT_EQ(utf16FromUtf8(c.bytes, false),
                  utf16FromUtf8(utf8FromCodePoints(c.codePoints), false));
    }
}

TEST(BadUtf8, AByteGivenUpIsGb18030sReplacementCharacter)
{
    EXPECT_EQ(ansiFromUtf8("\xC0\x80"), "\x84\x31\xA4\x37\x84\x31\xA4\x37");
    EXPECT_EQ(ansiFromUtf8("a\xF4\x90\x80\x80"
                           "b"),
              "a\x84\x31\xA4\x37\x84\x31\xA4\x37\x84\x31\xA4\x37\x84\x31\xA4\x37"
              "b");
}

} // namespace
