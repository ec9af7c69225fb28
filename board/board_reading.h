// One reading of the board: every source, the organiser's samples and the hall's rows checked
// again, as the window runs it beside its thread and a script runs it in turn.
#pragma once

#include "board_row.h"
#include "round_samples.h"
#include "sample_library.h"
#include "seat_report.h"
#include "streamed_progress.h"
#include "verdict.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarvel::board {

/** What a reading reads: copies, so that the window may change its own meanwhile. */
struct BoardReading
{
    std::vector<std::string> sources;
    std::string samplesFolder; ///< empty: no organiser's samples
    VerdictSettings settings;
    /** The hall's rows as they came so far, to be checked with the samples read. */
    std::vector<BoardRow> hallRows;
    /** Shared with the window, which adds to them while the reading looks up. */
    std::shared_ptr<const RoundSamples> roundSamples = std::make_shared<RoundSamples>();
    std::shared_ptr<const StreamedProgress> streamed = std::make_shared<StreamedProgress>();
};

/** What a reading read; nothing but `stopped` when it was stopped. */
struct BoardRead
{
    BoardData data;
    /** The samples folder's samples, which the hall's rows coming later are checked on. */
    std::shared_ptr<const SampleFolders> samples = std::make_shared<SampleFolders>();
    std::vector<BoardRow> hallLines; ///< `hallRows`, checked
    bool stopped = false;
};

/**
 * Reads every source in turn, checking each line, then checks the hall's rows. `stop` is
 * looked at every few thousand lines; `sourceRead` hears each source's end (its count).
 */
BoardRead readBoard(const BoardReading& reading, const std::atomic<bool>& stop,
                    const std::function<void(std::size_t sourcesRead)>& sourceRead = {});

/** The seat of a hall's line: its source is "大厅 <seat>"; empty for another line. */
std::string seatOf(const BoardRow& row);

/** checkLine, and a round's line against the progress its seat streamed. */
void checkHallLine(BoardRow& line, const SampleLibrary& samples, const VerdictSettings& settings,
                   const StreamedProgress& streamed);

/**
 * The hall's rows checked as they come, on any thread: against the samples folder's and the
 * rounds' samples; `samplesFolderChosen` lets a sample that is not a round's be named.
 */
std::vector<BoardRow> checkedHallRows(std::vector<BoardRow>::const_iterator from,
                                      std::vector<BoardRow>::const_iterator to,
                                      const SampleLibrary& folderSamples,
                                      const RoundSamples& roundSamples, VerdictSettings settings,
                                      bool samplesFolderChosen, const StreamedProgress& streamed);

} // namespace quarvel::board
