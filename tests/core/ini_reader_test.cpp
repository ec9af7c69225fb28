// The INI reader: what each line of a file is, under the rules of each file the program reads.
#include "core/ini_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarvel::core;

namespace {

/** Each line as "number kind name=value" (Section: "[name]", "[name" when unclosed). */
std::vector<std::string> linesRead(std::string_view text, IniRules rules)
{
    std::vector<std::string> lines;
    IniReader reader(text, rules);
    while (const std::optional<IniLine> line = reader.next()) {
        std::string read = std::to_string(line->number) + " ";
        switch (line->kind) {
        case IniLine::Kind::Blank:
            read += "blank";
            break;
        case IniLine::Kind::Comment:
            read += "comment " + std::string(line->text);
            break;
        case IniLine::Kind::Section:
            read += "[" + std::string(line->name) + (line->closed ? "]" : "");
            break;
        case IniLine::Kind::Entry:
            read += std::string(line->name) + "=" + std::string(line->value);
            break;
        case IniLine::Kind::Other:
            read += "other " + std::string(line->text);
            break;
        }
        lines.push_back(read);
    }
    return lines;
}

struct ReaderCase
{
    const char* what;
    std::string text;
    IniRules rules;
    std::vector<std::string> lines;
};

const IniRules kProfile{};
const IniRules kEveryLineEnd{.loneCrEndsLine = true, .commentMarks = ";"};

TEST(IniReader, EachLineIsWhatItHolds)
{
    const ReaderCase cases[] = {
        {"nominal: a section and its entries",
         "[S]\r\na=1\r\n b = 2 \r\n",
         kProfile,
         {"1 [S]", "2 a=1", "3 b=2"}},
        {"nominal: no text, no line", "", kProfile, {}},
        {"nominal: a last line without its end", "a=1\r\nb", kProfile, {"1 a=1", "2 other b"}},
        {"nominal: the first = splits", "a = b = c", kProfile, {"1 a=b = c"}},
        {"nominal: an empty key", "=1", kProfile, {"1 =1"}},
        {"nominal: a section's name between blanks, text after it dropped",
         "\t[ S ] x=1",
         kProfile,
         {"1 [S]"}},
        {"robustness: a section without its bracket", "[S = 1", kProfile, {"1 [S = 1"}},
        {"nominal: without comment marks a comment is an entry",
         ";a=1\n;b",
         kProfile,
         {"1 ;a=1", "2 other ;b"}},
        {"nominal: with them it is a comment",
         " ;a=1\n[S];x",
         kEveryLineEnd,
         {"1 comment ;a=1", "2 [S]"}},
        {"nominal: LF ends a line, a CR before it too",
         "a\r\nb\n\r\n",
         kProfile,
         {"1 other a", "2 other b", "3 blank"}},
        {"robustness: a lone CR is part of the line", "a=1\rb=2\r", kProfile, {"1 a=1\rb=2\r"}},
        {"nominal: or a line end of its own",
         "a=1\rb=2\r\r\nc",
         kEveryLineEnd,
         {"1 a=1", "2 b=2", "3 blank", "4 other c"}},
        {"nominal: the blanks are the rules'", "\r a=1 \r", IniRules{.blanks = " \r"}, {"1 a=1"}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linesRead(c.text, c.rules), c.lines);
    }
}

TEST(IniReader, ALineKnowsWhereItLies)
{
    const std::string text = "[S]\r\nab=1\n\nc";
    IniReader reader(text);
    std::vector<std::size_t> places;
    while (const std::optional<IniLine> line = reader.next())
        places.insert(places.end(), {line->begin, line->end, line->next});
    EXPECT_EQ(places, (std::vector<std::size_t>{0, 3, 5, 5, 9, 10, 10, 10, 11, 11, 12, 12}));
}

} // namespace
