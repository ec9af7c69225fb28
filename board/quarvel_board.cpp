// quarvel-board: the results board's command-line form, for scripts.
//   quarvel-board --export FILE.csv [--best] [--gbk] [SOURCES...]
// Sources are results files (Note.ini) and history databases, merged; the ranking shows each
// name's latest test (or, with --best, its best) per source.
#include "board_row.h"
#include "csv_export.h"
#include "export_file.h"
#include "ranking.h"
#include "sources.h"
#include "core/ansi_text.h"
#include "core/errors.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace quarvel;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "用法: quarvel-board --export 文件.csv [--best] [--gbk] [成绩文件或成绩历史...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string exportPath;
    bool best = false;
    bool gbk = false;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--export" && i + 1 < argc)
            exportPath = argv[++i];
        else if (argument == "--best")
            best = true;
        else if (argument == "--gbk")
            gbk = true;
        else if (argument.starts_with("--"))
            return usage();
        else
            sources.push_back(argument);
    }
    if (exportPath.empty())
        return usage();
    if (!exportPath.ends_with(".csv")) {
        std::fprintf(stderr, "quarvel-board: 不支持的导出格式: %s (可用: .csv)\n", exportPath.c_str());
        return 2;
    }

    board::BoardData data;
    for (const std::string& source : sources)
        board::readSource(source, data);
    board::flagNamesInSeveralSources(data);
    for (const std::string& error : data.errors)
        std::fprintf(stderr, "quarvel-board: %s\n", error.c_str());
    for (const board::UnreadableLine& line : data.unreadable)
        std::fprintf(stderr, "quarvel-board: %s 第 %d 行不是成绩记录: %s\n", line.source.c_str(),
                     line.lineNumber, line.text.c_str());
    const auto lines =
        board::ranking(data.rows, best ? board::RankBy::Best : board::RankBy::Latest);
    try {
        board::writeExportFile(exportPath, board::csvOf(lines, gbk ? board::CsvEncoding::Gbk
                                                                  : board::CsvEncoding::Utf8WithMark));
    } catch (const core::Exception& error) {
        std::fprintf(stderr, "quarvel-board: %s\n", core::utf8FromAnsi(error.message()).c_str());
        return 1;
    }
    // A source that could not be read is not silently left out of a script's result.
    return data.errors.empty() ? 0 : 1;
}
