// quarvel-board: the results board.
//   quarvel-board [SOURCES...]                                        the board's window
//   quarvel-board --export FILE.{csv,xlsx,pdf} [--best] [--gbk] [--title TEXT] [SOURCES...]
//   quarvel-board --hall CONNINFO [--export ...] [SOURCES...]       a contest hall, live
//   quarvel-board --hall-setup CONNINFO --seats FILE --out FOLDER [--pc-server CONNINFO]
//                 [--since 2026-12-16T08:00:00Z] [--new-password SEAT...]
// Sources are results files (Note.ini) and history databases, merged. The export takes the
// ranking (each name's latest test per source, or with --best its best), with no window.
// --hall adds a contest server's results (CONNINFO logs in as the organiser); --hall-setup
// makes the server's tables and a login per seat, and writes each seat's Contest.ini and
// password file into FOLDER/<seat>/.
#include "board_row.h"
#include "csv_export.h"
#include "export_file.h"
#include "hall_setup_command.h"
#include "ranking.h"
#include "reported_line.h"
#include "same_tests.h"
#include "sources.h"
#include "xlsx_export.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "frame/application.h"
#include "board/window/board_window.h"
#include "board/window/pdf_export.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include "frame/dialogs.h"


#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quarvel;

namespace {

int usage()
{
    std::fprintf(stderr, "用法: quarvel-board [成绩文件或成绩历史...]\n"
                         "      quarvel-board --export 文件.csv|.xlsx|.pdf [--best] [--gbk] "
                         "[--title 标题] [成绩文件或成绩历史...]\n"
                         "      quarvel-board --hall 连接串 [--export ...] [成绩文件或成绩历史...]\n"
                         "      quarvel-board --hall-setup 连接串 --seats 座位表 --out 文件夹 "
                         "[--pc-server 连接串] [--since 时间] [--new-password 座位...]\n");
    return 2;
}

struct Options
{
    std::string exportPath;
    std::string title;
    bool best = false;
    bool gbk = false;
    std::vector<std::string> sources;
    std::string hall;      ///< the organiser's connection string
    board::HallSetupOptions hallSetup;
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
    board::dropResultsLinesKeptInHistories(data);
    if (!options.hall.empty()) {
        try {
            hall::HallUpdate update = hall::readHallOnce(options.hall);
            for (hall::HallRow& row : update.rows)
                data.rows.push_back(board::boardRowOf(std::move(row.row)));
            for (const std::string& note : update.notes)
                std::fprintf(stderr, "quarvel-board: %s\n", note.c_str());
        } catch (const hall::HallError& error) {
            data.errors.push_back(error.what());
        }
    }
    board::flagNamesInSeveralSources(data);
    for (const std::string& error : data.errors)
        std::fprintf(stderr, "quarvel-board: %s\n", error.c_str());
    for (const std::string& note : data.notes)
        std::fprintf(stderr, "quarvel-board: %s\n", note.c_str());
    for (const board::UnreadableLine& line : data.unreadable)
        std::fprintf(stderr, "quarvel-board: %s 第 %d 行不是成绩记录: %s\n", line.source.c_str(),
                     line.lineNumber, line.text.c_str());
    // A ranking missing a source would replace the last good file with a wrong one (the hall
    // down at the final export): the file is left as it was, and the script hears of it.
    if (!data.errors.empty()) {
        std::fprintf(stderr,
                     "quarvel-board: 未写入 %s: 有来源无法读取 (见上), 原有文件保持原样;"
                     " 要导出其余来源, 请不写这些来源再导出一次\n",
                     options.exportPath.c_str());
        return 1;
    }
    const auto lines =
        board::ranking(std::move(data.rows), options.best ? board::RankBy::Best : board::RankBy::Latest);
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
    return 0;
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
        else if (argument == "--hall" && i + 1 < argc)
            options.hall = argv[++i];
        else if (argument == "--hall-setup" && i + 1 < argc)
            options.hallSetup.conninfo = argv[++i];
        else if (argument == "--seats" && i + 1 < argc)
            options.hallSetup.seats = argv[++i];
        else if (argument == "--out" && i + 1 < argc)
            options.hallSetup.out = argv[++i];
        else if (argument == "--pc-server" && i + 1 < argc)
            options.hallSetup.pcServer = argv[++i];
        else if (argument == "--since" && i + 1 < argc)
            options.hallSetup.since = argv[++i];
        else if (argument == "--new-password" && i + 1 < argc)
            while (i + 1 < argc && !std::string(argv[i + 1]).starts_with("--"))
                options.hallSetup.newPasswords.insert(argv[++i]);
        else if (argument.starts_with("--"))
            return usage();
        else
            options.sources.push_back(argument);
    }
    if (!options.hallSetup.conninfo.empty()) {
        if (options.hallSetup.seats.empty() || options.hallSetup.out.empty())
            return usage();
        return board::runHallSetup(options.hallSetup);
    }
    if (!options.exportPath.empty())
        return exportRanking(options, argc, argv);
    if (options.best || options.gbk || !options.title.empty())
        return usage();

    app::TApplication application(argc, argv);
    app::setApplicationTitle(QStringLiteral("成绩榜 - Quarvel打字测试软件"));
    // The file and print dialogs speak the program's language, whatever the desktop's.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    board::BoardWindow window;
    window.addSources(options.sources);
    if (!options.hall.empty())
        window.showHall(options.hall);
    window.show();
    return application.exec();
}
