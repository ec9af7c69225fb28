// The same reading and the same refusals as the ranking's export, so that a class's pages
// never leave out a PC that the ranking would have stopped on.
#include "typist_pages_command.h"

#include "board/sample_library.h"
#include "board/sources.h"
#include "board/typist_pages.h"
#include "board/window/typist_pages_pdf.h"
#include "core/ansi_text.h"
#include "core/errors.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quarvel::board {

int runTypistPagesExport(const ExportOptions& options)
{
    BoardData notes;
    SampleFolders samples;
    if (!options.check.samples.empty())
        noteSamplesFolder(options.check.samples, samples.addFolder(options.check.samples), notes);
    TypistPages read = readTypistPages(options.sources, samples, {options.check.speedLimit},
                                       options.best ? RankBy::Best : RankBy::Latest);
    for (const std::string& error : read.read.errors)
        std::fprintf(stderr, "quarvel-board: %s\n", error.c_str());
    for (const std::vector<std::string>* list : {&notes.notes, &read.read.notes})
        for (const std::string& note : *list)
            std::fprintf(stderr, "quarvel-board: %s\n", note.c_str());
    for (const UnreadableLine& line : read.read.unreadable)
        std::fprintf(stderr, "quarvel-board: %s 第 %d 行不是成绩记录: %s\n", line.source.c_str(),
                     line.lineNumber, line.text.c_str());
    if (!read.read.errors.empty()) {
        std::fprintf(stderr,
                     "quarvel-board: 未写入 %s: 有来源无法读取 (见上), 原有文件保持原样;"
                     " 要导出其余来源, 请不写这些来源再导出一次\n",
                     options.path.c_str());
        return 1;
    }
    try {
        writeTypistPagesPdf(options.path, QString::fromStdString(options.title), read.pages);
    } catch (const core::Exception& error) {
        std::fprintf(stderr, "quarvel-board: %s\n", core::utf8FromAnsi(error.message()).c_str());
        return 1;
    }
    return 0;
}

} // namespace quarvel::board
