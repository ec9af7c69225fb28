// A field is quoted when it holds a comma, a quote or a line end; quotes inside are doubled.
#include "csv_export.h"

#include "board_table.h"
#include "core/ansi_text.h"

namespace quarvel::board {
namespace {

void appendField(std::string& out, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendLine(std::string& out, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        appendField(out, fields[i]);
    }
    out += "\r\n";
}

} // namespace

std::string csvOf(const BoardLines& lines, const std::vector<int>& places,
                  CsvEncoding encoding)
{
    std::string utf8;
    utf8.reserve(lines.size() * 96 + 128);
    appendLine(utf8, columnTitles());
    for (std::size_t i = 0; i < lines.size(); ++i)
        appendLine(utf8, cellsOf(lines[i], places[i]));
    if (encoding == CsvEncoding::Gbk)
        return core::ansiFromUtf8(utf8);
    return "\xEF\xBB\xBF" + utf8;
}

} // namespace quarvel::board
