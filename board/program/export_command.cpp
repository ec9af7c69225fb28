// The export reads like the window, but one failed source writes nothing: a script's final
// export must not replace the last good file with a ranking that misses a room.
#include "export_command.h"

#include "board/certificates.h"
#include "board/class_list.h"
#include "board/csv_export.h"
#include "board/export_file.h"
#include "board/parallel_checks.h"
#include "board/progress_agreement.h"
#include "board/ranking.h"
#include "board/reported_line.h"
#include "board/round_samples.h"
#include "board/same_tests.h"
#include "board/sample_library.h"
#include "board/sources.h"
#include "board/verdict.h"
#include "board/window/certificates_pdf.h"
#include "board/window/pdf_export.h"
#include "board/xlsx_export.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "hall/contest_round.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"
#include "hall/hall_schema.h"
#include "hall/pg_connection.h"
#include "typist_pages_command.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

namespace quarvel::board {

namespace {

/** The seat of a hall's line: its source is "大厅 <seat>". */
std::string seatOf(const BoardRow& row)
{
    static const std::string prefix = "大厅 ";
    return row.source.rfind(prefix, 0) == 0 ? row.source.substr(prefix.size()) : std::string();
}

/**
 * The texts of the rounds the hall's rows were typed in, as the server keeps them: a round's
 * text is no file of the organiser's folder. Throws HallError.
 */
void readRoundTexts(const std::string& conninfo, const std::vector<hall::HallRow>& rows,
                    RoundSamples& texts)
{
    std::set<std::string> rounds;
    for (const hall::HallRow& row : rows)
        if (!row.row.roundId.empty())
            rounds.insert(row.row.roundId);
    if (rounds.empty())
        return;
    hall::PgConnection organiser(conninfo, {{"application_name", "quarvel-board"}},
                                 {{"connect_timeout", "20"}}, "组织者");
    hall::requireHallSchema(organiser);
    for (const std::string& round : rounds) {
        const std::optional<std::string> bytes = hall::readRoundSample(organiser, round);
        if (!bytes)
            continue;
        try {
            texts.addRoundSample(*bytes);
        } catch (const std::exception&) {
            // A text that reads as none checks nothing: its lines stay 无法核对 for their sample.
        }
    }
}

/**
 * The hall's rows as lines, checked as a history's are: a batch at a time beside the reading,
 * each log let go with its check. A round's line is checked against the round's text, the
 * others against the organiser's folder. Throws HallError.
 */
void addHallLines(const std::string& conninfo, const SampleFolders& folder,
                  const LineChecking& checking, BoardData& data)
{
    hall::HallUpdate update = hall::readHallOnce(conninfo);
    for (const std::string& note : update.notes)
        std::fprintf(stderr, "quarvel-board: %s\n", note.c_str());
    RoundSamples roundTexts;
    readRoundTexts(conninfo, update.rows, roundTexts);
    const SamplesInTurn known(roundTexts, folder);
    VerdictSettings settings = checking.settings;
    if (settings.organisersSamples)
        settings.organisersSamples = &known; // the round's text is the organiser's too
    data.rows.reserve(data.rows.size() + update.rows.size());
    ParallelChecks checks([&](BoardRow& line) { checkRoundLine(line, known, settings, nullptr); },
                          data.rows, checking.threads);
    for (hall::HallRow& row : update.rows)
        checks.add(boardRowOf(std::move(row.row)));
    checks.finish();
}

} // namespace

/**
 * Narrows the rows to the round (and group) as the window's chooser does, the roster's names
 * and groups put on the round's lines; the title the window's exports of it carry. Throws
 * HallError, naming a round or a group the server does not know.
 */
std::string narrowToRound(const ExportOptions& options, std::vector<BoardRow>& rows)
{
    hall::PgConnection organiser(options.hall, {{"application_name", "quarvel-board"}},
                                 {{"connect_timeout", "20"}}, "组织者");
    hall::requireHallSchema(organiser);
    std::optional<hall::ContestRound> round;
    for (hall::ContestRound& each : hall::readRounds(organiser))
        if (each.id == options.roundId)
            round = std::move(each);
    if (!round)
        throw hall::HallError("服务器上没有比赛轮次 " + options.roundId + " (见 round list)");
    std::map<std::string, hall::RosterEntry> bySeat;
    if (round->hasRoster)
        for (hall::RosterEntry& entry : hall::readRoster(organiser, round->id))
            bySeat.emplace(entry.seat, std::move(entry));
    if (!options.group.empty() && std::none_of(bySeat.begin(), bySeat.end(), [&](const auto& seat) {
            return seat.second.group == options.group;
        }))
        throw hall::HallError("比赛轮次 " + round->title + " 的名单上没有组别 " + options.group);
    for (BoardRow& row : rows) {
        if (row.roundId != round->id)
            continue;
        const auto line = bySeat.find(seatOf(row));
        row.group = line == bySeat.end() ? std::string() : line->second.group;
        if (line != bySeat.end() && row.name.empty())
            row.name = line->second.name;
    }
    RowFilter filter;
    filter.roundId = round->id;
    if (!options.group.empty())
        filter.group = options.group;
    rows = filtered(rows, filter);
    return options.group.empty() ? round->title : round->title + " - " + options.group;
}

int runExport(const ExportOptions& options, int& argc, char** argv)
{
    // The PDF needs fonts, not a screen: a script's export runs where there is no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    if (options.typistPages)
        return runTypistPagesExport(options);

    BoardData data;
    SampleFolders samples;
    if (!options.check.samples.empty())
        noteSamplesFolder(options.check.samples, samples.addFolder(options.check.samples), data);
    LineChecking checking{&samples, {options.check.speedLimit}};
    if (!options.check.samples.empty())
        checking.settings.organisersSamples = &samples;
    for (const std::string& source : options.sources)
        readSource(source, data, nullptr, checking);
    dropResultsLinesKeptInHistories(data);
    if (!options.hall.empty()) {
        try {
            addHallLines(options.hall, samples, checking, data);
        } catch (const hall::HallError& error) {
            data.errors.push_back(error.what());
        }
    }
    flagNamesInSeveralSources(data);
    flagCopiedLogs(data);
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
    std::string roundTitle; // none: the files as they always were
    if (!options.roundId.empty()) {
        try {
            roundTitle = narrowToRound(options, data.rows);
        } catch (const hall::HallError& error) {
            std::fprintf(stderr, "quarvel-board: 未写入 %s: %s\n", options.path.c_str(),
                         error.what());
            return 1;
        }
    }
    // The PDF's heading as the window's: the title given, then the round's.
    QString pageTitle = QString::fromStdString(options.title);
    if (!roundTitle.empty())
        pageTitle = pageTitle.isEmpty()
                        ? QString::fromStdString(roundTitle)
                        : pageTitle + QStringLiteral(" - ") + QString::fromStdString(roundTitle);
    if (options.check.verifiedOnly) {
        RowFilter proven;
        proven.verifiedOnly = true;
        data.rows = filtered(data.rows, proven);
    }
    const auto lines = ranking(std::move(data.rows), options.best ? RankBy::Best : RankBy::Latest);
    const auto placesOfLines = places(lines);
    try {
        // Ranked within groups: the organiser's classes, or the round's roster groups.
        if (!options.classes.empty() || options.byGroup) {
            const ClassRanking grouped = options.byGroup
                                             ? rankedByGroup(lines)
                                             : rankedByClass(lines, readClassList(options.classes));
            const std::string groupTitle = options.byGroup ? "组别" : "班级";
            switch (options.format) {
            case ExportFormat::Csv:
                writeExportFile(options.path, classRankingCsv(grouped, options.gbk, groupTitle));
                break;
            case ExportFormat::Xlsx:
                writeGroupedXlsx(options.path, grouped, nullptr, roundTitle);
                break;
            case ExportFormat::Pdf:
                writePdf(options.path, pageTitle, grouped.lines, grouped.places, nullptr,
                         {QString::fromStdString(groupTitle), true});
                break;
            }
            return 0;
        }
        switch (options.format) {
        case ExportFormat::Csv:
            writeExportFile(options.path,
                            csvOf(lines, placesOfLines,
                                  options.gbk ? CsvEncoding::Gbk : CsvEncoding::Utf8WithMark,
                                  nullptr, roundTitle));
            break;
        case ExportFormat::Xlsx:
            writeXlsx(options.path, lines, placesOfLines, nullptr, roundTitle);
            break;
        case ExportFormat::Pdf:
            if (options.certificates > 0)
                writeCertificatesPdf(options.path, pageTitle,
                                     certificatesOf(lines, placesOfLines, options.certificates));
            else
                writePdf(options.path, pageTitle, lines, placesOfLines);
            break;
        }
    } catch (const core::Exception& error) {
        std::fprintf(stderr, "quarvel-board: %s\n", core::utf8FromAnsi(error.message()).c_str());
        return 1;
    }
    return 0;
}

} // namespace quarvel::board
