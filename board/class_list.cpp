// A class is a list the organiser typed in a spreadsheet: it is read strictly, since a name in
// the wrong class puts a typist's place among strangers.
#include "class_list.h"

#include "board_table.h"
#include "ranking.h"
#include "source_files.h"

#include "core/ansi_text.h"
#include "core/errors.h"

#include <algorithm>
#include <string_view>

namespace quarvel::board {

namespace {

constexpr std::size_t kLargestClassList = 16 * 1024 * 1024;

[[noreturn]] void refuse(const std::string& path, const std::string& why)
{
    throw core::Exception(core::ansiFromUtf8("班级名单 " + path + " " + why));
}

std::string trimmed(std::string text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

/** A text that a spreadsheet would take for a formula is kept a text, as the board's CSV does. */
std::string csvField(std::string text, bool isText = true)
{
    if (isText && !text.empty() && std::string_view("=+-@").find(text.front()) != std::string::npos)
        text.insert(0, "'");
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

ClassList readClassList(const std::string& path)
{
    std::string bytes;
    std::string error;
    if (!readRegularFile(path, bytes, error, kLargestClassList))
        throw core::Exception(core::ansiFromUtf8(error));
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    else if (!core::isValidUtf8(bytes))
        bytes = core::utf8FromAnsi(bytes); // the organiser's spreadsheet saved as GBK
    ClassList classes;
    std::size_t at = 0;
    for (int lineNumber = 1; at < bytes.size(); ++lineNumber) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        const std::string line = trimmed(bytes.substr(at, end - at));
        at = end + 1;
        if (line.empty())
            continue;
        const std::size_t comma = line.find(',');
        const std::string name = trimmed(line.substr(0, comma));
        const std::string group =
            comma == std::string::npos ? std::string() : trimmed(line.substr(comma + 1));
        if (lineNumber == 1 && name == "姓名")
            continue;
        const std::string where = "第 " + std::to_string(lineNumber) + " 行";
        if (name.empty() || group.empty() || group.find(',') != std::string::npos)
            refuse(path, where + "不是 姓名,班级: " + line);
        if (!classes.emplace(name, group).second)
            refuse(path, where + ": " + name + " 已在前面列出");
    }
    if (classes.empty())
        refuse(path, "中没有 姓名,班级 的行");
    return classes;
}

ClassRanking rankedByClass(std::vector<BoardRow> ranked, const ClassList& classes)
{
    for (BoardRow& line : ranked) {
        const auto found = classes.find(line.name);
        line.group = found == classes.end() ? std::string("未分班") : found->second;
    }
    return rankedByGroup(std::move(ranked));
}

ClassRanking rankedByGroup(std::vector<BoardRow> ranked)
{
    for (BoardRow& line : ranked)
        if (line.group.empty())
            line.group = "未分组";
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const BoardRow& a, const BoardRow& b) { return a.group < b.group; });
    ClassRanking ranking;
    for (std::size_t from = 0; from < ranked.size();) {
        std::size_t to = from;
        while (to < ranked.size() && ranked[to].group == ranked[from].group)
            ++to;
        const std::vector<BoardRow> group(ranked.begin() + static_cast<std::ptrdiff_t>(from),
                                          ranked.begin() + static_cast<std::ptrdiff_t>(to));
        for (const int place : places(group))
            ranking.places.push_back(place);
        from = to;
    }
    ranking.lines = std::move(ranked);
    return ranking;
}

std::string classRankingCsv(const ClassRanking& ranking, bool gbk, const std::string& groupTitle)
{
    const auto shown = static_cast<std::size_t>(columnsShown(ranking.lines));
    std::vector<std::string> titles = columnTitles();
    titles.resize(shown);
    std::string text = csvField(groupTitle);
    for (const std::string& title : titles)
        text += "," + csvField(title);
    text += "\r\n";
    for (std::size_t i = 0; i < ranking.lines.size(); ++i) {
        text += csvField(ranking.lines[i].group);
        std::vector<std::string> cells = cellsOf(ranking.lines[i], ranking.places[i]);
        cells.resize(shown);
        for (std::size_t column = 0; column < cells.size(); ++column)
            text += "," + csvField(cells[column], isTextColumn(static_cast<int>(column)));
        text += "\r\n";
    }
    return gbk ? core::ansiFromUtf8(text) : "\xEF\xBB\xBF" + text;
}

} // namespace quarvel::board
