// quarvel-board: the results board.
//   quarvel-board [SOURCES...]                                        the board's window
//   quarvel-board --export FILE.{csv,xlsx,pdf} [--best] [--gbk] [--title TEXT] [SOURCES...]
// Sources are results files (Note.ini) and history databases, merged. The export takes the
// ranking (each name's latest test per source, or with --best its best), with no window.
#include "app/application.h"
#include "board_row.h"
#include "csv_export.h"
#include "export_file.h"
#include "ranking.h"
#include "sources.h"
#include "xlsx_export.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "window/board_window.h"
#include "window/pdf_export.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quarvel;

namespace {

int usage()
{
    std::fprintf(stderr, "用法: quarvel-board [成绩文件或成绩历史...]\n"
                         "      quarvel-board --export 文件.csv|.xlsx|.pdf [--best] [--gbk] "
                         "[--title 标题] [成绩文件或成绩历史...]\n");
    return 2;
}

struct Options
{
    std::string exportPath;
    std::string title;
    bool best = false;
    bool gbk = false;
    std::vector<std::string> sources;
};

int exportRanking(const Options& options, int argc, char** argv)
{
    // The PDF needs fonts, not a screen: a script's export runs where there is no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);

    board::BoardData data;
    for (const std::string& source : options.sources)
        board::readSource(source, data);
    board::flagNamesInSeveralSources(data);
    for (const std::string& error : data.errors)
        std::fprintf(stderr, "quarvel-board: %s\n", error.c_str());
    for (const board::UnreadableLine& line : data.unreadable)
        std::fprintf(stderr, "quarvel-board: %s 第 %d 行不是成绩记录: %s\n", line.source.c_str(),
                     line.lineNumber, line.text.c_str());
    const auto lines =
        board::ranking(data.rows, options.best ? board::RankBy::Best : board::RankBy::Latest);
    const auto places = board::places(lines);
    const std::string& path = options.exportPath;
    try {
        if (path.ends_with(".csv"))
            board::writeExportFile(path, board::csvOf(lines, places,
                                                      options.gbk ? board::CsvEncoding::Gbk
                                                                  : board::CsvEncoding::Utf8WithMark));
        else if (path.ends_with(".xlsx"))
            board::writeXlsx(path, lines, places);
        else if (path.ends_with(".pdf"))
            board::writePdf(path, QString::fromStdString(options.title), lines, places);
        else {
            std::fprintf(stderr, "quarvel-board: 不支持的导出格式: %s (可用: .csv .xlsx .pdf)\n",
                         path.c_str());
            return 2;
        }
    } catch (const core::Exception& error) {
        std::fprintf(stderr, "quarvel-board: %s\n", core::utf8FromAnsi(error.message()).c_str());
        return 1;
    }
    // A source that could not be read is not silently left out of a script's result.
    return data.errors.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--export" && i + 1 < argc)
            options.exportPath = argv[++i];
        else if (argument == "--title" && i + 1 < argc)
            options.title = argv[++i];
        else if (argument == "--best")
            options.best = true;
        else if (argument == "--gbk")
            options.gbk = true;
        else if (argument.starts_with("--"))
            return usage();
        else
            options.sources.push_back(argument);
    }
    if (!options.exportPath.empty())
        return exportRanking(options, argc, argv);
    if (options.best || options.gbk || !options.title.empty())
        return usage();

    app::TApplication application(argc, argv);
    board::BoardWindow window;
    window.addSources(options.sources);
    window.show();
    return application.exec();
}
