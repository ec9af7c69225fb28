// One line of the results board: a test, from a results file or a history, with its source.
#pragma once

#include "line_verdict.h"

#include "core/reported_test.h"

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

/**
 * A line: the figures of a test as a ranking takes them (described once, in the core), and
 * what the board knows of it besides.
 */
struct BoardRow : core::ReportedTest
{
    std::string startedUtc; ///< ISO 8601; empty where the source has none
    SourceKind sourceKind = SourceKind::Other;
    /** Input-method commits too long to be typing that the test refused (a history's count). */
    std::int64_t refusedCommits = 0;
    /** The name is found in more than one source: shown, flagged, never merged. */
    bool inSeveralSources = false;
    /** Another name looks the same (invisible or reordering characters): shown, flagged. */
    bool looksLikeAnother = false;
    /** Bytes typed, where the source counts them; elsewhere core::typedOf(score, wrong). */
    std::optional<std::int64_t> typed;
    /** What the replay of the line's keystroke log found (verdict.h). */
    LineVerdict verdict;
    /**
     * A digest of the line's keystroke log, kept when the log goes, so that a copied test is
     * found among every source's; 0: no log.
     */
    std::uint64_t logDigest = 0;
    /** The typist's group (class, team) in the round's roster; empty outside a round. */
    std::string group;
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
