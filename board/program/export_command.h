// quarvel-board --export: the ranking of the sources written to a file, with no window.
#pragma once

#include "check_options.h"

#include "board/board_row.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvel::board {

enum class ExportFormat
{
    Csv,
    Xlsx,
    Pdf
};

/** The format a file name asks for by its ending (.csv, .xlsx, .pdf); none for any other. */
inline std::optional<ExportFormat> exportFormatOf(const std::string& path)
{
    if (path.ends_with(".csv"))
        return ExportFormat::Csv;
    if (path.ends_with(".xlsx"))
        return ExportFormat::Xlsx;
    if (path.ends_with(".pdf"))
        return ExportFormat::Pdf;
    return std::nullopt;
}

struct ExportOptions
{
    std::string path;
    ExportFormat format = ExportFormat::Csv;
    std::string title;        ///< the PDF's heading
    bool best = false;        ///< each name's best test rather than its latest
    bool gbk = false;         ///< the CSV in code page 936 rather than UTF-8
    std::string hall;         ///< the organiser's connection string; empty: no hall
    std::string roundId;      ///< empty: every line; else the hall's round of that id only
    std::string group;        ///< empty: the whole round; else that group of its roster only
    bool typistPages = false; ///< a PDF of each typist's own page rather than the ranking
    std::string classes;      ///< the organiser's class list; non-empty: ranked by class
    bool byGroup = false;     ///< ranked within each group of the round's roster
    int certificates = 0;     ///< > 0: a PDF of certificates for the first places so many
    std::vector<std::string> sources;
    CheckOptions check; ///< the samples and the limits each line is checked against

    bool operator==(const ExportOptions&) const = default;
};

/**
 * Narrows the rows to the round (and group) of the options as the window's chooser does, the
 * roster's names and groups put on the round's lines; the title the window's exports of it
 * carry. Throws hall::HallError, naming a round or a group the server does not know.
 */
std::string narrowToRound(const ExportOptions& options, std::vector<BoardRow>& rows);

/**
 * Reads every source and writes the ranking; what could not be read is said on stderr and
 * leaves the file as it was. The exit code. `argc` and `argv` start the PDF's Qt.
 */
int runExport(const ExportOptions& options, int& argc, char** argv);

} // namespace quarvel::board
