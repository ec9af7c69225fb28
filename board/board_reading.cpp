// A reading works on its own copies and the shared, locked samples and progress only, so that
// any thread may run it while the window's goes on.
#include "board_reading.h"

#include "progress_agreement.h"
#include "same_tests.h"
#include "sources.h"

#include <optional>
#include <utility>

namespace quarvel::board {

std::string seatOf(const BoardRow& row)
{
    static const std::string prefix = "大厅 ";
    return row.source.rfind(prefix, 0) == 0 ? row.source.substr(prefix.size()) : std::string();
}

void checkHallLine(BoardRow& line, const SampleLibrary& samples, const VerdictSettings& settings,
                   const StreamedProgress& streamed)
{
    std::optional<SeatReport> last;
    if (!line.roundId.empty())
        last = streamed.latest(line.roundId, seatOf(line));
    checkRoundLine(line, samples, settings, last ? &*last : nullptr);
}

std::vector<BoardRow> checkedHallRows(std::vector<BoardRow>::const_iterator from,
                                      std::vector<BoardRow>::const_iterator to,
                                      const SampleLibrary& folderSamples,
                                      const RoundSamples& roundSamples, VerdictSettings settings,
                                      bool samplesFolderChosen, const StreamedProgress& streamed)
{
    const SamplesInTurn known(folderSamples, roundSamples);
    if (samplesFolderChosen)
        settings.organisersSamples = &known;
    std::vector<BoardRow> lines(from, to);
    for (BoardRow& line : lines)
        checkHallLine(line, known, settings, streamed);
    return lines;
}

BoardRead readBoard(const BoardReading& reading, const std::atomic<bool>& stop,
                    const std::function<void(std::size_t sourcesRead)>& sourceRead)
{
    BoardRead read;
    auto samples = std::make_shared<SampleFolders>();
    try {
        const std::string& folder = reading.samplesFolder;
        if (!folder.empty())
            noteSamplesFolder(folder, samples->addFolder(folder), read.data);
        // A round's text is no file of the folder's: a history's lines of a round are checked
        // against the round's sample too.
        const SamplesInTurn known(*samples, *reading.roundSamples);
        VerdictSettings named = reading.settings;
        if (!folder.empty())
            named.organisersSamples = &known;
        const LineChecking checking{&known, named};
        for (std::size_t i = 0; i < reading.sources.size(); ++i) {
            readSource(reading.sources[i], read.data, &stop, checking);
            if (sourceRead)
                sourceRead(i + 1);
        }
        dropResultsLinesKeptInHistories(read.data);
        read.hallLines = reading.hallRows;
        for (BoardRow& line : read.hallLines)
            checkHallLine(line, known, named, *reading.streamed);
    } catch (const ReadingStopped&) {
        BoardRead stopped;
        stopped.stopped = true;
        return stopped;
    }
    read.samples = std::move(samples);
    return read;
}

} // namespace quarvel::board
