// The same reading and the same refusals as the ranking's export, so that a class's pages
// never leave out a PC that the ranking would have stopped on.
#include "typist_pages_command.h"

#include "board/reported_line.h"
#include "board/round_samples.h"
#include "board/sample_library.h"
#include "board/sources.h"
#include "board/typist_pages.h"
#include "board/window/typist_pages_pdf.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "hall/contest_round.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"
#include "hall/hall_schema.h"
#include "hall/pg_connection.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace quarvel::board {
namespace {

/**
 * The hall's lines with their logs, narrowed to the round (and group) asked for, and the
 * texts of their rounds, which their pages are checked and scored against. Throws HallError.
 */
std::vector<BoardRow> hallLinesOf(const ExportOptions& options, RoundSamples& texts,
                                  BoardData& read)
{
    hall::HallUpdate update = hall::readHallOnce(options.hall);
    for (const std::string& note : update.notes)
        read.notes.push_back(note);
    std::vector<BoardRow> lines;
    for (hall::HallRow& row : update.rows)
        lines.push_back(boardRowOf(std::move(row.row)));
    if (!options.roundId.empty())
        narrowToRound(options, lines);
    std::set<std::string> rounds;
    for (const BoardRow& line : lines)
        if (!line.roundId.empty())
            rounds.insert(line.roundId);
    if (rounds.empty())
        return lines;
    hall::PgConnection organiser(options.hall, {{"application_name", "quarvel-board"}},
                                 {{"connect_timeout", "20"}}, "组织者");
    hall::requireHallSchema(organiser);
    for (const std::string& round : rounds)
        if (const std::optional<std::string> bytes = hall::readRoundSample(organiser, round))
            texts.addRoundSample(*bytes);
    return lines;
}

} // namespace

int runTypistPagesExport(const ExportOptions& options)
{
    BoardData notes;
    SampleFolders samples;
    if (!options.check.samples.empty())
        noteSamplesFolder(options.check.samples, samples.addFolder(options.check.samples), notes);
    RoundSamples roundTexts;
    std::vector<BoardRow> hallLines;
    std::string hallError;
    if (!options.hall.empty()) {
        try {
            hallLines = hallLinesOf(options, roundTexts, notes);
        } catch (const hall::HallError& error) {
            hallError = error.what();
        }
    }
    const SamplesInTurn known(samples, roundTexts);
    VerdictSettings settings{options.check.speedLimit};
    if (!options.check.samples.empty())
        settings.organisersSamples = &known; // a round's text is the organiser's too
    TypistPages read =
        readTypistPages(options.sources, known, settings,
                        options.best ? RankBy::Best : RankBy::Latest, std::move(hallLines));
    if (!hallError.empty())
        read.read.errors.push_back(hallError);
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
