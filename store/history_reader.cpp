// The history's reads walk the same tables of fields as its writes; an older file's missing
// columns read as their fields' defaults.
#include "history_reader.h"

#include "core/finished_test_fields.h"
#include "core/running_test_fields.h"
#include "file_path.h"
#include "history_schema.h"
#include "record_columns.h"
#include "sqlite_database.h"
#include "untouched_history.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace quarvel::store {
namespace {

/**
 * A history marked as ours whose tables are not in the file: the program made them in its
 * -wal, and the file was copied while the program ran, without that -wal.
 */
constexpr const char* kTablesInMissingWal =
    "文件中没有成绩表: 它是在打字程序运行时复制的, 而成绩还在没有一起复制的 History.db-wal 中; "
    "请在打字程序退出后再复制 History.db, 或把 History.db-wal 一起复制";

/** The bulky columns a board's check does without: it charts a curve when asked. */
const std::vector<std::string_view> kLeftOutOfTheCheck = {"typed_every_10s", "host"};

} // namespace

std::vector<core::FinishedTest> readHistory(const std::string& path, HistoryDetail detail)
{
    std::vector<core::FinishedTest> tests;
    // Reserved ahead: a history of 100,000 tests grown by doubling moved 66 MB about.
    forEachTest(
        path, detail, [&](std::size_t count) { tests.reserve(count); },
        [&](core::FinishedTest&& test) { tests.push_back(std::move(test)); });
    return tests;
}

void forEachTest(const std::string& path, HistoryDetail detail,
                 const std::function<void(std::size_t count)>& expect,
                 const std::function<void(core::FinishedTest&& test)>& take)
{
    try {
        UntouchedHistory file(path);
        Database& db = file.database();
        const std::int64_t version = openToRead(db, path);
        if (version == 0) {
            if (db.integer("PRAGMA application_id") == kApplicationId)
                throw unreadable(path, kTablesInMissingWal);
            return;
        }
        const auto fields = core::finishedTestFields();
        const std::string sql =
            "SELECT " +
            (detail == HistoryDetail::Checked
                 ? selectedColumnsBut(fields, version, kLeftOutOfTheCheck)
                 : selectedColumns(fields, version,
                                   detail == HistoryDetail::Summary ? core::kInSummary : 0u)) +
            " FROM tests ORDER BY rowid";
        Statement rows(db, sql.c_str());
        expect(static_cast<std::size_t>(db.integer("SELECT count(*) FROM tests")));
        while (rows.step())
            take(recordAt(rows, fields));
    } catch (const SqliteError& error) {
        throw unreadable(path, error);
    }
}

std::vector<std::int64_t> curveOf(const std::string& path, const std::string& id)
{
    try {
        UntouchedHistory file(path);
        Database& db = file.database();
        if (openToRead(db, path) == 0)
            return {};
        Statement row(db, "SELECT typed_every_10s FROM tests WHERE id = ?");
        row.bind(1, id);
        return row.step() ? core::splitCurve(row.text(0), core::PointNoNumber::ReadsAsItsStart)
                          : std::vector<std::int64_t>();
    } catch (const SqliteError& error) {
        throw unreadable(path, error);
    }
}

std::optional<core::RunningTest>
unfinishedTest(const std::string& path, const std::function<bool(const std::string& id)>& claim)
{
    if (!std::filesystem::exists(filePath(path)))
        return std::nullopt;
    try {
        Database db(path, Database::Mode::ReadOnly);
        const std::int64_t version = openToRead(db, path);
        if (version < 2)
            return std::nullopt; // made before tests were saved while they ran
        const auto fields = core::runningTestFields();
        const std::string sql = "SELECT " + selectedColumns(fields, version) +
                                " FROM running_tests ORDER BY rowid DESC";
        Statement row(db, sql.c_str());
        // The newest first; one that another copy of the program runs right now is passed by.
        while (row.step()) {
            core::RunningTest test = recordAt(row, fields);
            if (claim && !claim(test.id))
                continue;
            return test;
        }
        return std::nullopt;
    } catch (const SqliteError& error) {
        throw unreadable(path, error);
    }
}

} // namespace quarvel::store
