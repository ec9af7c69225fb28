// libxlsxwriter in constant-memory mode: each row goes to the file as it is written.
#include "xlsx_export.h"

#include "board_table.h"
#include "export_file.h"

#include <xlsxwriter.h>

#include <cstdlib>

namespace quarvel::board {

void writeXlsx(const std::string& path, const BoardLines& lines, const std::vector<int>& places,
               WorkProgress* progress)
{
    writeExportFileWith(path, [&](const std::string& scratch) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(scratch.c_str(), &options);
        if (!book)
            failExport(path, "workbook not created");
        lxw_worksheet* sheet = workbook_add_worksheet(book, "成绩榜");
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format* percent = workbook_add_format(book);
        format_set_num_format(percent, "0.0%");

        const std::vector<std::string>& titles = columnTitles();
        for (std::size_t c = 0; c < titles.size(); ++c)
            worksheet_write_string(sheet, 0,
                                   static_cast<lxw_col_t>(exportColumnOf(static_cast<int>(c))),
                                   titles[c].c_str(), bold);
        const auto machineColumn = static_cast<lxw_col_t>(kMachineTimeExportColumn);
        worksheet_write_string(sheet, 0, machineColumn, machineTimeTitle().c_str(), bold);
        worksheet_set_column(sheet, machineColumn, machineColumn, 26, nullptr);
        worksheet_freeze_panes(sheet, 1, 0);
        worksheet_set_column(sheet, kNameColumn, kNameColumn, 14, nullptr);
        worksheet_set_column(sheet, kFinishedColumn, kSourceColumn, 24, nullptr);
        worksheet_set_column(sheet, exportColumnOf(kVerdictColumn), exportColumnOf(kFlagsColumn),
                             30, nullptr);

        for (std::size_t r = 0; r < lines.size(); ++r) {
            if ((r & 0x3FF) == 0) {
                try {
                    reached(progress, r);
                } catch (const WorkStopped&) {
                    workbook_close(book); // its own scratch files go; the export's goes after
                    throw;
                }
            }
            const auto row = static_cast<lxw_row_t>(r + 1);
            const std::vector<std::string> cells = cellsOf(lines[r], places[r]);
            if (!lines[r].finishedUtc.empty())
                worksheet_write_string(sheet, row, machineColumn, lines[r].finishedUtc.c_str(),
                                       nullptr);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const auto column = static_cast<lxw_col_t>(exportColumnOf(static_cast<int>(c)));
                if (cells[c].empty())
                    continue;
                if (c == kAccuracyColumn && lines[r].accuracy)
                    worksheet_write_number(sheet, row, column, *lines[r].accuracy, percent);
                else if (!isTextColumn(static_cast<int>(c)))
                    worksheet_write_number(sheet, row, column,
                                           std::strtod(cells[c].c_str(), nullptr), nullptr);
                else
                    worksheet_write_string(sheet, row, column, cells[c].c_str(), nullptr);
            }
        }
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR)
            failExport(path, lxw_strerror(error));
    });
}

} // namespace quarvel::board
