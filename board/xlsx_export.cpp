// libxlsxwriter in constant-memory mode: each row goes to the file as it is written.
#include "xlsx_export.h"

#include "board_table.h"
#include "export_file.h"
#include "line_shade.h"
#include "round_columns.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace quarvel::board {

std::string sheetNameOf(const std::string& title)
{
    // Whole UTF-8 characters, counted as a workbook counts its sheet's name.
    std::string name;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < title.size() && characters < 31; ++characters) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(title[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        std::string character = title.substr(i, length);
        if (character.size() == 1 &&
            std::string_view(":\\/?*[]").find(character[0]) != std::string_view::npos)
            character = "_";
        else if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x20)
            character = " ";
        name += character;
        i += length;
    }
    while (!name.empty() && name.front() == '\'')
        name.erase(0, 1);
    while (!name.empty() && name.back() == '\'')
        name.pop_back();
    if (name.find_first_not_of(' ') == std::string::npos)
        return "成绩榜";
    // A spreadsheet keeps "History" for a sheet of its own, in any case.
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "history")
        name += "_";
    return name;
}

namespace {

/** One sheet of a workbook: its name, its lines and their places. */
struct Sheet
{
    std::string name;
    BoardLines lines;
    const std::vector<int>* places;
};

void writeSheets(const std::string& path, const std::vector<Sheet>& sheets, WorkProgress* progress,
                 const std::string& title)
{
    writeExportFileWith(path, [&](const std::string& scratch) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(scratch.c_str(), &options);
        if (!book)
            failExport(path, "workbook not created");
        lxw_doc_properties properties{};
        std::string documentTitle = title; // the library's field is not const
        if (!title.empty()) {
            properties.title = documentTitle.data();
            workbook_set_properties(book, &properties);
        }
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format* percent = workbook_add_format(book);
        format_set_num_format(percent, "0.0%");
        // Each shade's cells: plain, a percentage, and the verdict and flags wrapped in their
        // column, so that the whole of them is read without widening it.
        struct ShadeFormats
        {
            lxw_format* plain = nullptr;
            lxw_format* percent = nullptr;
            lxw_format* wrapped = nullptr;
        };
        std::array<ShadeFormats, 4> shades;
        for (std::size_t s = 0; s < shades.size(); ++s) {
            const std::optional<ShadeColour> colour = colourOf(static_cast<LineShade>(s));
            ShadeFormats& formats = shades[s];
            formats.percent = percent;
            formats.wrapped = workbook_add_format(book);
            format_set_text_wrap(formats.wrapped);
            format_set_align(formats.wrapped, LXW_ALIGN_VERTICAL_TOP);
            if (!colour)
                continue;
            formats.plain = workbook_add_format(book);
            format_set_bg_color(formats.plain, colour->rgb());
            formats.percent = workbook_add_format(book);
            format_set_num_format(formats.percent, "0.0%");
            format_set_bg_color(formats.percent, colour->rgb());
            format_set_bg_color(formats.wrapped, colour->rgb());
        }

        std::size_t linesBefore = 0;
        for (const Sheet& each : sheets) {
            const BoardLines& lines = each.lines;
            const std::vector<int>& places = *each.places;
            lxw_worksheet* sheet = workbook_add_worksheet(book, each.name.c_str());
            if (!sheet) {
                workbook_close(book);
                failExport(path, "worksheet not created");
            }
            const auto shown = static_cast<std::size_t>(columnsShown(lines));
            const int groupColumn = roundGroupExportColumn(static_cast<int>(shown));
            const int lateColumn = roundLateExportColumn(static_cast<int>(shown));
            std::vector<std::string> titles = columnTitles();
            titles.resize(shown);
            for (std::size_t c = 0; c < titles.size(); ++c)
                worksheet_write_string(sheet, 0,
                                       static_cast<lxw_col_t>(exportColumnOf(static_cast<int>(c))),
                                       titles[c].c_str(), bold);
            const auto machineColumn = static_cast<lxw_col_t>(kMachineTimeExportColumn);
            worksheet_write_string(sheet, 0, machineColumn, machineTimeTitle().c_str(), bold);
            worksheet_set_column(sheet, machineColumn, machineColumn, 26, nullptr);
            const bool round = !title.empty();
            if (round) {
                const std::vector<std::string> roundTitles = roundColumnTitles();
                worksheet_write_string(sheet, 0, groupColumn, roundTitles[0].c_str(), bold);
                worksheet_write_string(sheet, 0, lateColumn, roundTitles[1].c_str(), bold);
            }
            worksheet_freeze_panes(sheet, 1, 0);
            worksheet_set_column(sheet, kNameColumn, kNameColumn, 14, nullptr);
            worksheet_set_column(sheet, kFinishedColumn, kSourceColumn, 24, nullptr);
            worksheet_set_column(sheet, exportColumnOf(kVerdictColumn),
                                 exportColumnOf(kFlagsColumn), 40, nullptr);

            for (std::size_t r = 0; r < lines.size(); ++r) {
                if ((r & 0x3FF) == 0) {
                    try {
                        reached(progress, linesBefore + r);
                    } catch (const WorkStopped&) {
                        workbook_close(book); // its own scratch files go; the export's goes after
                        throw;
                    }
                }
                const auto row = static_cast<lxw_row_t>(r + 1);
                std::vector<std::string> cells = cellsOf(lines[r], places[r]);
                cells.resize(shown);
                const ShadeFormats& shade = shades[static_cast<std::size_t>(shadeOf(lines[r]))];
                // A coloured line is coloured across, its empty cells too.
                if (!lines[r].finishedUtc.empty())
                    worksheet_write_string(sheet, row, machineColumn, lines[r].finishedUtc.c_str(),
                                           shade.plain);
                else if (shade.plain)
                    worksheet_write_blank(sheet, row, machineColumn, shade.plain);
                if (round) {
                    const RoundCells extra = roundCellsOf(lines[r]);
                    if (!extra.group.empty())
                        worksheet_write_string(sheet, row, groupColumn, extra.group.c_str(),
                                               shade.plain);
                    else if (shade.plain)
                        worksheet_write_blank(sheet, row, groupColumn, shade.plain);
                    worksheet_write_number(sheet, row, lateColumn, extra.lateSeconds, shade.plain);
                }
                // A key figure as the number it is, a share as a percentage.
                const auto writeKeyFigure = [&](std::size_t c) {
                    const core::KeyFigureColumn& figure =
                        core::kKeyFigureColumns[c - kFirstKeyColumn];
                    worksheet_write_number(
                        sheet, row, static_cast<lxw_col_t>(exportColumnOf(static_cast<int>(c))),
                        core::field_detail::realOf(figure.field.get(lines[r].keys)),
                        figure.form == core::FigureForm::Percent ? shade.percent : shade.plain);
                };
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    const auto column = static_cast<lxw_col_t>(exportColumnOf(static_cast<int>(c)));
                    const bool explains = c == kVerdictColumn || c == kFlagsColumn;
                    if (cells[c].empty()) {
                        if (shade.plain)
                            worksheet_write_blank(sheet, row, column, shade.plain);
                        continue;
                    }
                    if (c == kAccuracyColumn && lines[r].accuracy)
                        worksheet_write_number(sheet, row, column, *lines[r].accuracy,
                                               shade.percent);
                    else if (c >= kFirstKeyColumn)
                        writeKeyFigure(c);
                    else if (!isTextColumn(static_cast<int>(c)))
                        worksheet_write_number(sheet, row, column,
                                               std::strtod(cells[c].c_str(), nullptr), shade.plain);
                    else
                        worksheet_write_string(sheet, row, column, cells[c].c_str(),
                                               explains ? shade.wrapped : shade.plain);
                }
            }
            linesBefore += lines.size();
        }
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR)
            failExport(path, lxw_strerror(error));
    });
}

} // namespace

void writeXlsx(const std::string& path, const BoardLines& lines, const std::vector<int>& places,
               WorkProgress* progress, const std::string& title)
{
    writeSheets(path, {{title.empty() ? "成绩榜" : sheetNameOf(title), lines, &places}}, progress,
                title);
}

void writeGroupedXlsx(const std::string& path, const ClassRanking& ranking, WorkProgress* progress,
                      const std::string& title)
{
    // The groups follow each other in the ranking: each is a run of its lines and places.
    std::vector<std::vector<std::size_t>> orders;
    std::vector<std::vector<int>> places;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ranking.lines.size(); ++i) {
        if (i == 0 || ranking.lines[i].group != ranking.lines[i - 1].group) {
            orders.emplace_back();
            places.emplace_back();
            // Two groups alike in a sheet's first 31 characters are told apart by a number.
            std::string name = sheetNameOf(ranking.lines[i].group);
            for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
                name = sheetNameOf(std::to_string(n) + " " + ranking.lines[i].group);
            names.push_back(name);
        }
        orders.back().push_back(i);
        places.back().push_back(ranking.places[i]);
    }
    std::vector<Sheet> sheets;
    for (std::size_t g = 0; g < orders.size(); ++g)
        sheets.push_back({names[g], BoardLines(ranking.lines, orders[g]), &places[g]});
    if (sheets.empty())
        sheets.push_back({"成绩榜", BoardLines(ranking.lines), &ranking.places});
    writeSheets(path, sheets, progress, title);
}

} // namespace quarvel::board
