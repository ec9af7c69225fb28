// The board's own reading drops each log as soon as the line is checked (100,000 lines keep
// none); a class's pages are a few dozen, so these keep theirs until the page is made.
#include "typist_pages.h"

#include "reported_line.h"
#include "same_tests.h"
#include "source_files.h"
#include "sources.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "store/history_reader.h"

#include <filesystem>
#include <memory>

namespace quarvel::board {

namespace {

/** A history's tests, each checked on a copy so that the line keeps its log and digest. */
void readHistoryKeepingLogs(const std::string& path, const SampleLibrary& named,
                            const VerdictSettings& settings, BoardData& data,
                            std::vector<std::unique_ptr<SampleFolders>>& besideHistories)
{
    // Looks for samples in the history's own folder as well as among the named ones. Held by
    // pointer so that it can outlive this call: the page needs the sample again, long after the
    // check.
    auto beside = std::make_unique<SampleFolders>();
    beside->addProgramFolder(std::filesystem::path(path).parent_path().string());
    const SamplesInTurn samples(named, *beside);
    std::size_t tests = 0;
    try {
        store::forEachTest(
            path, store::HistoryDetail::Checked, [](std::size_t) {},
            [&](core::FinishedTest&& test) {
                BoardRow row = boardRowOf(std::move(test), path);
                BoardRow checked = row;
                checkLine(checked, samples, settings);
                // The check drops both, and the page needs them: the log to replay, the digest to
                // find the sample by. The unchecked row is spent after this.
                checked.keystrokeLog = std::move(row.keystrokeLog);
                checked.sampleSha256 = std::move(row.sampleSha256);
                data.rows.push_back(std::move(checked));
                ++tests;
            });
        // Inside the try, so that a history that fails to read gives its error and not this note
        // too. Tests read before the failure stay in the rows.
        if (tests == 0)
            data.notes.push_back(path + ": 成绩历史中没有测试");
    } catch (const core::Exception& error) {
        data.errors.push_back(core::utf8FromAnsi(error.message()));
    }
    // Kept after a failed read as well, for the rows that came before it.
    besideHistories.push_back(std::move(beside));
}

} // namespace

TypistPages readTypistPages(const std::vector<std::string>& sources, const SampleLibrary& samples,
                            const VerdictSettings& settings, RankBy by)
{
    return readTypistPages(sources, samples, settings, by, {});
}

// Pages are made last, since a place is known only once every line is ranked. They come in ranking
// order; the returned data keeps its notes and errors, but no rows.
TypistPages readTypistPages(const std::vector<std::string>& sources, const SampleLibrary& samples,
                            const VerdictSettings& settings, RankBy by,
                            std::vector<BoardRow> hallLines)
{
    TypistPages result;
    BoardData& data = result.read;
    std::vector<std::unique_ptr<SampleFolders>> besideHistories;
    for (const std::string& source : sources) {
        for (const std::string& file : filesOfSource(source, data)) {
            std::string head;
            std::string error;
            // Sixteen bytes tell a history from other sources: the signature counts its closing
            // NUL, so the view is given its length. A shorter file cannot match and is read as an
            // ordinary source.
            if (!readRegularFile(file, head, error, 16))
                data.errors.push_back(error);
            else if (head == std::string_view("SQLite format 3\0", 16))
                readHistoryKeepingLogs(file, samples, settings, data, besideHistories);
            else
                readSource(file, data);
        }
    }
    // Done before the hall's lines join the rows, so it sees only what the sources gave.
    dropResultsLinesKeptInHistories(data);
    // Checked as the ranking's export checks the hall's lines, on a copy that keeps the log.
    for (BoardRow& line : hallLines) {
        BoardRow checked = line;
        checkLine(checked, samples, settings);
        checked.keystrokeLog = std::move(line.keystrokeLog);
        checked.sampleSha256 = std::move(line.sampleSha256);
        data.rows.push_back(std::move(checked));
    }
    // Needs the rows of sources and hall together, and must come before the ranking takes them.
    flagNamesInSeveralSources(data);
    const std::vector<BoardRow> lines = ranking(std::move(data.rows), by);
    data.rows.clear();
    const std::vector<int> placed = places(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const BoardRow& line = lines[i];
        const core::AnsiString* sample = nullptr;
        // Without a digest the sample stays null: the page then counts characters typed, not
        // correct ones, and lists none missed. Otherwise the named samples come first, then each
        // history's folder in reading order.
        if (!line.sampleSha256.empty()) {
            sample = samples.sampleOf(line.sampleSha256);
            for (std::size_t b = 0; !sample && b < besideHistories.size(); ++b)
                sample = besideHistories[b]->sampleOf(line.sampleSha256);
        }
        TypistPage page = typistPageOf(line, line.keystrokeLog, sample);
        page.place = placed[i];
        result.pages.push_back(std::move(page));
    }
    return result;
}

} // namespace quarvel::board
