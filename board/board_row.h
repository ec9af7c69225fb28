// One line of the results board: a test, from a results file or a history, with its source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::board {

/** Where a line was read: the PC's own files, or anything else (a contest hall). */
enum class SourceKind
{
    Other,
    ResultsFile, ///< a Note.ini line
    History      ///< a History.db test
};

struct BoardRow
{
    std::string name;       ///< UTF-8
    std::int64_t score = 0; ///< as the results file stores it
    std::int64_t correct = 0;
    std::int64_t wrong = 0;
    std::int32_t minutes = 0;
    std::optional<double> speed;    ///< correct characters a minute; a results file has none
    std::optional<double> accuracy; ///< 0 to 1; a results file has none
    int sampleDigit = -1;           ///< -1: not known or no sample file
    std::string finishedUtc;        ///< ISO 8601; empty for a results file's line
    std::string startedUtc;         ///< the same; empty where the source has none
    std::string status = "finished";
    std::string id;     ///< the history's id; empty for a results file's line
    std::string source; ///< the file it came from, or the hall's seat
    SourceKind sourceKind = SourceKind::Other;
    std::string arrivedUtc; ///< the hall server's arrival time; empty for a file's line
    /** Input-method commits too long to be typing that the test refused (a history's count). */
    std::int64_t refusedCommits = 0;
    /** The history's ten-second curve, where it has been read (the board reads it for a chart). */
    std::vector<std::int64_t> typedEvery10s;
    /** The name is found in more than one source: shown, flagged, never merged. */
    bool inSeveralSources = false;
};

/** A line of a source that is no record, kept to be shown with its place. */
struct UnreadableLine
{
    std::string source;
    int lineNumber = 0;
    std::string text; ///< UTF-8
};

/** What the board has read from all its sources. */
struct BoardData
{
    std::vector<BoardRow> rows;
    std::vector<UnreadableLine> unreadable;
    std::vector<std::string> errors; ///< sources that could not be read at all, UTF-8
    std::vector<std::string> notes;  ///< sources read that gave nothing, and why, UTF-8
};

} // namespace quarvel::board
