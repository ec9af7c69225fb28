// The export reads like the window, but one failed source writes nothing: a script's final
// export must not replace the last good file with a ranking that misses a room.
#include "export_command.h"

#include "board/csv_export.h"
#include "board/export_file.h"
#include "board/ranking.h"
#include "board/reported_line.h"
#include "board/same_tests.h"
#include "board/sample_library.h"
#include "board/sources.h"
#include "board/verdict.h"
#include "board/window/pdf_export.h"
#include "board/xlsx_export.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace quarvel::board {

int runExport(const ExportOptions& options, int& argc, char** argv)
{
    // The PDF needs fonts, not a screen: a script's export runs where there is no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);

    BoardData data;
    SampleFolders samples;
    if (!options.check.samples.empty())
        noteSamplesFolder(options.check.samples, samples.addFolder(options.check.samples), data);
    const LineChecking checking{&samples, {options.check.speedLimit}};
    for (const std::string& source : options.sources)
        readSource(source, data, nullptr, checking);
    dropResultsLinesKeptInHistories(data);
    if (!options.hall.empty()) {
        try {
            hall::HallUpdate update = hall::readHallOnce(options.hall);
            for (hall::HallRow& row : update.rows) {
                data.rows.push_back(boardRowOf(std::move(row.row)));
                checkLine(data.rows.back(), samples, checking.settings);
            }
            for (const std::string& note : update.notes)
                std::fprintf(stderr, "quarvel-board: %s\n", note.c_str());
        } catch (const hall::HallError& error) {
            data.errors.push_back(error.what());
        }
    }
    flagNamesInSeveralSources(data);
    for (const std::string& error : data.errors)
        std::fprintf(stderr, "quarvel-board: %s\n", error.c_str());
    for (const std::string& note : data.notes)
        std::fprintf(stderr, "quarvel-board: %s\n", note.c_str());
    for (const UnreadableLine& line : data.unreadable)
        std::fprintf(stderr, "quarvel-board: %s 第 %d 行不是成绩记录: %s\n", line.source.c_str(),
                     line.lineNumber, line.text.c_str());
    // A ranking missing a source would replace the last good file with a wrong one (the hall
    // down at the final export): the file is left as it was, and the script hears of it.
    if (!data.errors.empty()) {
        std::fprintf(stderr,
                     "quarvel-board: 未写入 %s: 有来源无法读取 (见上), 原有文件保持原样;"
                     " 要导出其余来源, 请不写这些来源再导出一次\n",
                     options.path.c_str());
        return 1;
    }
    const auto lines = ranking(std::move(data.rows), options.best ? RankBy::Best : RankBy::Latest);
    const auto placesOfLines = places(lines);
    try {
        switch (options.format) {
        case ExportFormat::Csv:
            writeExportFile(options.path,
                            csvOf(lines, placesOfLines,
                                  options.gbk ? CsvEncoding::Gbk : CsvEncoding::Utf8WithMark));
            break;
        case ExportFormat::Xlsx:
            writeXlsx(options.path, lines, placesOfLines);
            break;
        case ExportFormat::Pdf:
            writePdf(options.path, QString::fromStdString(options.title), lines, placesOfLines);
            break;
        }
    } catch (const core::Exception& error) {
        std::fprintf(stderr, "quarvel-board: %s\n", core::utf8FromAnsi(error.message()).c_str());
        return 1;
    }
    return 0;
}

} // namespace quarvel::board
