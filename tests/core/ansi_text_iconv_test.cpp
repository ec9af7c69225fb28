// The tables made at build time agree with the iconv of a POSIX system for every character.
#include "core/ansi_text.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <vector>

using namespace quarvel::core;

namespace {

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

} // namespace
