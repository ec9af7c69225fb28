// Reading the board's sources: results files (Note.ini) and history databases.
#pragma once

#include "board_row.h"
#include "sample_library.h"
#include "verdict.h"

#include <atomic>
#include <string>
#include <vector>

namespace quarvel::board {

/**
 * What each line read is checked against: the samples the organiser names (those beside a
 * history's program folder are looked at too) and the organiser's settings.
 */
struct LineChecking
{
    const SampleLibrary* samples = nullptr;
    VerdictSettings settings;
    /** The threads a history's lines are checked on (parallel_checks.h); 0: one a core. */
    unsigned threads = 0;
};

/**
 * Adds the records of a results file: the lines of its results section, each
 * name=score;correct;wrong;minutes. Lines of that section that are no such record are kept as
 * unreadable with their line numbers; other sections are not records and are left alone.
 */
void readResultsFile(const std::string& path, BoardData& data,
                     const std::atomic<bool>* stop = nullptr);

/** The same for a results file's bytes, read from `path`. */
void readResultsBytes(const std::string& path, const std::string& bytes, BoardData& data,
                      const std::atomic<bool>* stop = nullptr);

/**
 * Adds every test of a history database, each checked as it is read (checkLine), beside the
 * reading on checking.threads: its log is dropped once its verdict is kept.
 */
void readHistoryFile(const std::string& path, BoardData& data,
                     const std::atomic<bool>* stop = nullptr, const LineChecking& checking = {});

/** Thrown by a read whose `stop` was set: what it added to the data is no whole source. */
struct ReadingStopped
{
};

/**
 * Adds a source: a file of either kind, told apart by its first bytes, or a folder's results
 * files (see filesOfSource); a source that cannot be read is listed in the errors with the
 * reason, and the others are read all the same. With `stop`, a read another thread may stop
 * (the window's cancel): it is looked at every few thousand lines, and ReadingStopped thrown.
 */
void readSource(const std::string& path, BoardData& data, const std::atomic<bool>* stop = nullptr,
                const LineChecking& checking = {});

/**
 * Says in the notes how many samples the organiser's folder gave, or that it gave none: a
 * folder named in vain would leave every line 无法核对 without a word.
 */
void noteSamplesFolder(const std::string& folder, std::size_t found, BoardData& data);

/**
 * Flags every name found on more than one PC (a PC's results file and history are one), and
 * names that look like another (name_look.h), compared as they look.
 */
void flagNamesInSeveralSources(BoardData& data);

/**
 * Flags every test whose keystroke log (by its digest) another test of another name or id has
 * too, in whichever source: a row copied under another name replays as well as the original.
 */
void flagCopiedLogs(BoardData& data);

} // namespace quarvel::board
