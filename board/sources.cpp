// Results files read as the program writes them, in whatever encoding they declare.
#include "sources.h"

#include "name_look.h"
#include "parallel_checks.h"
#include "reported_line.h"
#include "same_tests.h"
#include "source_files.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/ini_reader.h"
#include "core/ini_text.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "core/unicode_text.h"
#include "store/history_reader.h"
#include "store/history_store.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quarvel::board {
namespace {

/** A whole integer, an optional minus and digits, nothing else. */
bool parseInteger(std::string_view text, std::int64_t& value)
{
    text = core::withoutBlanks(text);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

/** score;correct;wrong;minutes */
bool parseRecord(std::string_view value, BoardRow& row)
{
    std::int64_t numbers[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? value.find(';') : value.size();
        if (end == std::string_view::npos || !parseInteger(value.substr(0, end), numbers[i]))
            return false;
        value.remove_prefix(i < 3 ? end + 1 : end);
    }
    if (numbers[3] <= 0 || numbers[3] > INT32_MAX)
        return false;
    row.score = numbers[0];
    row.correct = numbers[1];
    row.wrong = numbers[2];
    row.minutes = static_cast<std::int32_t>(numbers[3]);
    return true;
}

/**
 * Notepad's "Unicode" saved without its mark (or cut off before it): a NUL at every other byte
 * of the ASCII characters, which no code page 936 or UTF-8 text has.
 */
bool looksLikeUnmarkedUtf16(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return false;
    const std::size_t sample = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t{1};
    std::size_t evenNuls = 0;
    std::size_t oddNuls = 0;
    for (std::size_t i = 0; i < sample; i += 2) {
        evenNuls += bytes[i] == '\0' ? 1 : 0;
        oddNuls += bytes[i + 1] == '\0' ? 1 : 0;
    }
    return sample >= 4 && std::max(evenNuls, oddNuls) * 4 >= sample / 2;
}

/** The typing program's name for its history, in any case (a stick from Windows). */
bool isHistoryFileName(const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "history.db";
}

void stopIfAsked(const std::atomic<bool>* stop)
{
    if (stop && stop->load(std::memory_order_relaxed))
        throw ReadingStopped{};
}

/** The unreadable lines of one file listed one by one; beyond them only their number. */
constexpr std::size_t kListedUnreadableLines = 1000;

constexpr const char* kUnmarkedUtf16 = ": 看来是没有字节顺序标记的 UTF-16 文件, 无法读取; "
                                       "请用记事本另存为带 BOM 的 \"Unicode\"或 ANSI";

} // namespace

void readResultsFile(const std::string& path, BoardData& data, const std::atomic<bool>* stop)
{
    std::string bytes;
    std::string error;
    if (!readRegularFile(path, bytes, error)) {
        data.errors.push_back(error);
        return;
    }
    readResultsBytes(path, bytes, data, stop);
}

void readResultsBytes(const std::string& path, const std::string& bytes, BoardData& data,
                      const std::atomic<bool>* stop)
{
    if (looksLikeUnmarkedUtf16(bytes)) {
        data.errors.push_back(path + kUnmarkedUtf16);
        return;
    }
    const std::size_t rowsBefore = data.rows.size();
    const std::size_t unreadableBefore = data.unreadable.size();
    // Read by the typing program's own rule for the file's encoding, so that a name reads here
    // as the program stores it. Code page 936 and UTF-8 are read where they lie, a line at a
    // time: a 100 MB file is not copied whole once more.
    const core::ProfileEncoding encoding = core::profileEncodingOf(bytes);
    const bool ansi = encoding == core::ProfileEncoding::Ansi;
    std::string converted;
    std::string_view text = bytes;
    if (encoding == core::ProfileEncoding::Utf8)
        text.remove_prefix(3);
    else if (encoding == core::ProfileEncoding::Utf16Le ||
             encoding == core::ProfileEncoding::Utf16Be)
        text = converted = core::profileTextInUtf8(bytes);
    // A stray byte in a file that says it is UTF-8 would pass into every export as no UTF-8 (an
    // XLSX that no spreadsheet program opens): it is shown as U+FFFD, as in code page 936.
    const auto utf8 = [&](std::string_view inFile) {
        if (ansi)
            return core::utf8FromAnsi(inFile);
        return core::isValidUtf8(inFile)
                   ? std::string(inFile)
                   : core::utf8FromCodePoints(core::codePointsFromUtf8(inFile));
    };
    const std::string section = ansi ? core::messages::resultsSection()
                                     : core::utf8FromAnsi(core::messages::resultsSection());
    std::size_t listed = 0;
    std::size_t notListed = 0;
    bool inResults = false;
    bool anyResultsSection = false;
    // A line ends in CR LF, LF or CR; neither byte is part of any character of these codes.
    core::IniReader reader(text, {.loneCrEndsLine = true, .commentMarks = ";"});
    while (const std::optional<core::IniLine> line = reader.next()) {
        if ((line->number & 0xFFF) == 0)
            stopIfAsked(stop);
        if (line->kind == core::IniLine::Kind::Section) {
            inResults = line->closed && line->name == section;
            anyResultsSection = anyResultsSection || inResults;
            continue;
        }
        if (!inResults || line->kind == core::IniLine::Kind::Blank ||
            line->kind == core::IniLine::Kind::Comment)
            continue;
        BoardRow row;
        if (line->kind == core::IniLine::Kind::Entry && !line->name.empty() &&
            parseRecord(line->value, row)) {
            row.name = utf8(line->name);
            row.source = path;
            row.sourceKind = SourceKind::ResultsFile;
            row.verdict.reason = UncheckedReason::ResultsFile; // the file keeps no log
            data.rows.push_back(std::move(row));
        } else if (listed < kListedUnreadableLines) {
            data.unreadable.push_back({path, line->number, utf8(line->text)});
            ++listed;
        } else {
            ++notListed; // counted: a damaged file of millions of lines is not kept line by line
        }
    }
    if (notListed > 0)
        data.notes.push_back(path + ": 另有 " + std::to_string(notListed) +
                             " 行不是成绩记录, 未一一列出");
    // A file that gives nothing says why, so that a PC's results are not missed unnoticed.
    if (data.rows.size() == rowsBefore && data.unreadable.size() == unreadableBefore)
        data.notes.push_back(path + (bytes.empty() ? ": 文件是空的, 没有成绩记录"
                                     : !anyResultsSection ? ": 没有 [成绩记录] 一节, 没有成绩记录"
                                                          : ": [成绩记录] 中没有成绩记录"));
}

void readHistoryFile(const std::string& path, BoardData& data, const std::atomic<bool>* stop,
                     const LineChecking& checking)
{
    std::size_t tests = 0;
    // The samples beside the history are read when a test's sample is none of the organiser's.
    const NoSamples none;
    SampleFolders beside;
    bool besideRead = false;
    const SamplesInTurn samples(checking.samples ? *checking.samples : none, beside);
    ParallelChecks checks(
        [&](BoardRow& row) {
            // A round's line is on the round's text, which the organiser gave: it proves
            // nothing on the sample file beside the history.
            VerdictSettings settings = checking.settings;
            if (!settings.organisersSamples && !row.roundId.empty())
                settings.organisersSamples = checking.samples ? checking.samples : &none;
            checkLine(row, samples, settings);
        },
        data.rows, checking.threads);
    try {
        // Curves are read when a chart needs one: they are most of a history's bytes. Each test
        // becomes its line as it is read, with no list of tests in between, and is checked
        // beside the reading: its log goes once its verdict is kept.
        store::forEachTest(
            path, store::HistoryDetail::Checked,
            [&](std::size_t count) { data.rows.reserve(data.rows.size() + count); },
            [&](core::FinishedTest&& test) {
                // A test without a log has no use for its digest: it goes once the line is
                // stored, not in the line's check (freed before, it left 8 MB of holes among
                // 100,000 lines).
                std::string unusedDigest;
                if (test.keystrokeLog.empty())
                    unusedDigest.swap(test.sampleSha256);
                BoardRow row = boardRowOf(std::move(test), path);
                if (!besideRead && !row.keystrokeLog.empty() && !row.sampleSha256.empty() &&
                    !samples.sampleOf(row.sampleSha256)) {
                    // The checks in hand read the samples: they end before the samples grow.
                    checks.finish();
                    beside.addProgramFolder(std::filesystem::path(path).parent_path().string());
                    besideRead = true;
                }
                checks.add(std::move(row));
                ++tests;
                if ((tests & 0xFFF) == 0)
                    stopIfAsked(stop);
            });
        checks.finish();
        if (tests == 0)
            data.notes.push_back(path + ": 成绩历史中没有测试");
    } catch (const core::Exception& error) {
        checks.finish(); // the tests read before the fault are kept, as they always were
        data.errors.push_back(core::utf8FromAnsi(error.message()));
    }
}

void readSource(const std::string& path, BoardData& data, const std::atomic<bool>* stop,
                const LineChecking& checking)
{
    for (const std::string& file : filesOfSource(path, data)) {
        stopIfAsked(stop);
        std::string head;
        std::string error;
        if (!readRegularFile(file, head, error, 16))
            data.errors.push_back(error);
        else if (head == std::string_view("SQLite format 3\0", 16) ||
                 (isHistoryFileName(file) && !head.empty()))
            // A History.db that is no database is a damaged history, said as one: read as a
            // results file it would give nothing, or be told to be saved again in Notepad.
            readHistoryFile(file, data, stop, checking);
        else
            readResultsFile(file, data, stop);
    }
}

void noteSamplesFolder(const std::string& folder, std::size_t found, BoardData& data)
{
    data.notes.push_back(found > 0 ? "范文文件夹 " + folder + ": " + std::to_string(found) +
                                         " 篇范文, 用来核对成绩"
                                   : "范文文件夹 " + folder + " 中没有可读的范文文件");
}

void flagNamesInSeveralSources(BoardData& data)
{
    // Views into the rows, which stay where they are: no name or source is copied. A PC's
    // results file and history are one source: its typists are no duplicates of themselves.
    // Names are compared as they look: "\u202E三张" is 张三 to whoever reads the board.
    PcNames pcs;
    NameLooks looks;
    std::vector<std::string_view> lookOf;
    lookOf.reserve(data.rows.size());
    std::unordered_map<std::string_view, std::pair<const std::string*, std::string_view>> first;
    std::unordered_set<std::string_view> inSeveral;
    std::unordered_set<std::string_view> lookAlike;
    first.reserve(data.rows.size());
    for (const BoardRow& row : data.rows) {
        const std::string& pc = pcs.of(row);
        const std::string_view look = lookOf.emplace_back(looks.of(row));
        const auto [seen, isNew] = first.try_emplace(look, &pc, row.name);
        if (!isNew && *seen->second.first != pc)
            inSeveral.insert(look);
        if (!isNew && seen->second.second != row.name)
            lookAlike.insert(look);
    }
    for (std::size_t i = 0; i < data.rows.size(); ++i) {
        data.rows[i].inSeveralSources = inSeveral.contains(lookOf[i]);
        data.rows[i].looksLikeAnother = lookAlike.contains(lookOf[i]);
    }
}

void flagCopiedLogs(BoardData& data)
{
    // The same test read twice (a PC's history and the hall it was sent to) has its own name
    // and id both times: only a log under another name or id is a copy.
    struct First
    {
        const BoardRow* row;
        bool copied;
    };
    std::unordered_map<std::uint64_t, First> byLog;
    for (const BoardRow& row : data.rows) {
        if (row.logDigest == 0)
            continue;
        const auto [first, isNew] = byLog.try_emplace(row.logDigest, First{&row, false});
        if (!isNew && (first->second.row->name != row.name || first->second.row->id != row.id))
            first->second.copied = true;
    }
    for (BoardRow& row : data.rows)
        if (row.logDigest != 0)
            row.verdict.flags.copiedLog = byLog.at(row.logDigest).copied;
}

} // namespace quarvel::board
