// A field is quoted when it holds a comma, a quote or a line end; quotes inside are doubled.
// A text field that a spreadsheet would evaluate is kept as text.
#include "csv_export.h"

#include "board_table.h"
#include "core/ansi_text.h"
#include "round_columns.h"

#include <string_view>

namespace quarvel::board {
namespace {

/**
 * A text cell that a spreadsheet would take for a formula (=, +, -, @) or strip (tab, CR):
 * a name from a seat or a typed test can start like that.
 */
bool startsLikeAFormula(const std::string& field)
{
    return !field.empty() &&
           std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

void appendQuoted(std::string& out, std::string_view field)
{
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

/**
 * A text cell that starts like a formula gets a leading apostrophe, inside quotes: the form
 * that LibreOffice and Excel keep as text, never evaluate. Numbers are written as they are,
 * so that a negative score stays a number.
 */
void appendField(std::string& out, const std::string& field, bool isText)
{
    if (isText && startsLikeAFormula(field)) {
        appendQuoted(out, "'" + field);
        return;
    }
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    appendQuoted(out, field);
}

void appendLine(std::string& out, const std::vector<std::string>& fields, int numberColumn)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        // The machine time and every column after it are text, as the board's are; a round's
        // lateness (numberColumn), its last, is a number.
        const int column = static_cast<int>(i);
        appendField(out, fields[i],
                    column != numberColumn &&
                        (column >= kMachineTimeExportColumn || isTextColumn(column)));
    }
    out += "\r\n";
}

} // namespace

std::string csvOf(const BoardLines& lines, const std::vector<int>& places, CsvEncoding encoding,
                  WorkProgress* progress, const std::string& title)
{
    std::string utf8;
    utf8.reserve(lines.size() * 96 + 128 + title.size());
    if (!title.empty()) {
        appendField(utf8, title, true);
        utf8 += "\r\n";
    }
    // A round's export adds its own columns after all the others.
    const bool round = !title.empty();
    const auto shown = static_cast<std::size_t>(columnsShown(lines));
    const int numberColumn = round ? roundLateExportColumn(static_cast<int>(shown)) : -1;
    std::vector<std::string> titles = columnTitles();
    titles.resize(shown);
    titles.insert(titles.begin() + kMachineTimeExportColumn, machineTimeTitle());
    if (round)
        for (std::string& roundTitle : roundColumnTitles())
            titles.push_back(std::move(roundTitle));
    appendLine(utf8, titles, numberColumn);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if ((i & 0x3FF) == 0)
            reached(progress, i);
        std::vector<std::string> cells = cellsOf(lines[i], places[i]);
        cells.resize(shown);
        // For programs, which want UTC as stored, at the place it has always had.
        cells.insert(cells.begin() + kMachineTimeExportColumn, lines[i].finishedUtc);
        if (round) {
            RoundCells extra = roundCellsOf(lines[i]);
            cells.push_back(std::move(extra.group));
            cells.push_back(std::move(extra.lateText));
        }
        appendLine(utf8, cells, numberColumn);
    }
    if (encoding == CsvEncoding::Gbk)
        return core::ansiFromUtf8(utf8);
    return "\xEF\xBB\xBF" + utf8;
}

} // namespace quarvel::board
