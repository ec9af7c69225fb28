// Lines compared by what both files store of a test; nothing else of them is alike.
#include "same_tests.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>
#include <tuple>

namespace quarvel::board {
namespace {

using TestKey = std::tuple<std::string, std::string_view, std::int64_t, std::int64_t, std::int64_t,
                           std::int32_t>;

} // namespace

const std::string& PcNames::of(const BoardRow& row)
{
    const auto [at, isNew] = m_pcs.try_emplace(row.source);
    if (isNew)
        at->second = pcOf(row);
    return at->second;
}

std::string pcOf(const BoardRow& row)
{
    if (row.sourceKind == SourceKind::Other)
        return row.source;
    // Only the program's own names make a pair: files collected into one folder under names
    // of the organiser's (pc1.ini, pc2.ini) come from as many PCs.
    const std::filesystem::path file = std::filesystem::path(row.source).lexically_normal();
    std::string name = file.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name != "note.ini" && name != "history.db")
        return row.source;
    return file.parent_path().empty() ? std::string(".") : file.parent_path().string();
}

void dropResultsLinesKeptInHistories(BoardData& data)
{
    PcNames pcs;
    const auto keyOf = [&](const BoardRow& row) {
        return TestKey{pcs.of(row), row.name, row.score, row.correct, row.wrong, row.minutes};
    };
    std::set<TestKey> resultsLines;
    for (const BoardRow& row : data.rows)
        if (row.sourceKind == SourceKind::ResultsFile)
            resultsLines.insert(keyOf(row));
    if (resultsLines.empty())
        return;
    std::set<TestKey> inHistories;
    std::set<std::string_view> pcsWithHistory;
    for (const BoardRow& row : data.rows) {
        if (row.sourceKind != SourceKind::History)
            continue;
        pcsWithHistory.insert(pcs.of(row));
        if (TestKey key = keyOf(row); resultsLines.contains(key))
            inHistories.insert(std::move(key));
    }
    if (pcsWithHistory.empty())
        return;
    // The keys view names in the rows: they are decided before any row moves.
    std::vector<bool> drop(data.rows.size());
    for (std::size_t i = 0; i < data.rows.size(); ++i) {
        BoardRow& row = data.rows[i];
        if (row.sourceKind != SourceKind::ResultsFile || !pcsWithHistory.contains(pcs.of(row)))
            continue;
        drop[i] = inHistories.contains(keyOf(row));
        row.verdict.flags.missingFromHistory = !drop[i];
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < data.rows.size(); ++i)
        if (!drop[i] && kept++ != i)
            data.rows[kept - 1] = std::move(data.rows[i]);
    data.rows.resize(kept);
}

} // namespace quarvel::board
