// The one description of a test's fields holds: it names every column the history's tables
// have, and every field it describes comes back from the history as it went in.
#include "core/finished_test_fields.h"
#include "core/running_test_fields.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "tests/support/temp_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace quarvel;
using quarvel::testing::TempFolder;

namespace {

/** The columns of a table as the file has them, in their order. */
std::vector<std::string> columnsOfTable(const std::string& path, const std::string& table)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &statement, nullptr);
    std::vector<std::string> columns;
    while (sqlite3_step(statement) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return columns;
}

template <typename Record>
std::vector<std::string> columnsOfFields(std::span<const core::RecordField<Record>> fields)
{
    std::vector<std::string> columns;
    for (const auto& field : fields)
        columns.emplace_back(field.column);
    return columns;
}

/**
 * A record whose every described field holds a value of its own, none a default: field i is
 * 1000 + i, i + 0.5, or a text of i that reads as a curve too.
 */
template <typename Record>
Record everyFieldDistinct(std::span<const core::RecordField<Record>> fields)
{
    Record record;
    std::int64_t i = 0;
    for (const auto& field : fields) {
        ++i;
        switch (field.type) {
        case core::FieldType::Integer:
            field.set(record, core::FieldValue{1000 + i});
            break;
        case core::FieldType::Real:
            field.set(record, core::FieldValue{static_cast<double>(i) + 0.5});
            break;
        case core::FieldType::Text:
            field.set(record, core::FieldValue{std::to_string(i) + "," + std::to_string(i * 7)});
            break;
        case core::FieldType::Bytes: // code page 936 bytes, which are no UTF-8
            field.set(record, core::FieldValue{"\xD5\xC5" + std::to_string(i)});
            break;
        }
    }
    return record;
}

template <typename Record>
void expectSameFields(std::span<const core::RecordField<Record>> fields, const Record& got,
                      const Record& wanted, unsigned use = 0)
{
    const Record empty{};
    for (const auto& field : fields) {
        const bool read = use == 0 || field.usedFor(static_cast<core::FieldUse>(use));
        EXPECT_EQ(field.get(got), field.get(read ? wanted : empty)) << field.column;
    }
}

/** Runs SQL on the file with the sqlite3 library directly, as another program would. */
void sql(const std::string& path, const std::string& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

/** What SQLite makes of an SQL literal, as a store's value. */
core::FieldValue valueOfLiteral(const std::string& literal)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + literal).c_str(), -1, &statement, nullptr);
    sqlite3_step(statement);
    core::FieldValue value;
    switch (sqlite3_column_type(statement, 0)) {
    case SQLITE_INTEGER:
        value = static_cast<std::int64_t>(sqlite3_column_int64(statement, 0));
        break;
    case SQLITE_FLOAT:
        value = sqlite3_column_double(statement, 0);
        break;
    case SQLITE_NULL:
        break;
    case SQLITE_BLOB: {
        // An empty blob has no bytes to point to.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
        value =
            bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)))
                  : std::string();
        break;
    }
    default:
        value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

/**
 * The record as a history of the version before the field's column read it: that field, and
 * every field that came with it or later, as its default says, the others as they were.
 */
template <typename Record>
void expectReadAsBefore(std::span<const core::RecordField<Record>> fields,
                        const core::RecordField<Record>& lacking, const Record& got,
                        const Record& stored)
{
    Record wanted = stored;
    for (const auto& field : fields)
        if (field.sinceVersion >= lacking.sinceVersion)
            field.set(wanted, valueOfLiteral(field.before));
    for (const auto& field : fields)
        EXPECT_EQ(field.get(got), field.get(wanted)) << lacking.column << ": " << field.column;
}

TEST(RecordFields, TheTablesNameEveryColumnOfTheHistorysTablesInOrder)
{
    TempFolder folder;
    const std::string path = folder.path("History.db");
    store::HistoryStore history(path);
    history.saveRunning(core::RunningTest{});
    EXPECT_EQ(columnsOfFields(core::finishedTestFields()), columnsOfTable(path, "tests"));
    EXPECT_EQ(columnsOfFields(core::runningTestFields()), columnsOfTable(path, "running_tests"));
}

TEST(RecordFields, EveryFieldOfAFinishedTestComesBackFromTheHistory)
{
    const auto fields = core::finishedTestFields();
    const core::FinishedTest sent = everyFieldDistinct(fields);
    const core::FinishedTest empty{};
    for (const auto& field : fields)
        ASSERT_NE(field.get(sent), field.get(empty)) << field.column << " kept its default";
    TempFolder folder;
    const std::string path = folder.path("History.db");
    store::HistoryStore(path).append(sent);

    const std::vector<core::FinishedTest> full = store::readHistory(path);
    ASSERT_EQ(full.size(), 1u);
    expectSameFields(fields, full[0], sent);
    const auto summary = store::readHistory(path, store::HistoryDetail::Summary);
    ASSERT_EQ(summary.size(), 1u);
    expectSameFields(fields, summary[0], sent, core::kInSummary);
}

TEST(RecordFields, EveryFieldOfARunningTestComesBackFromItsSave)
{
    const auto fields = core::runningTestFields();
    core::RunningTest saved = everyFieldDistinct(fields);
    const core::RunningTest empty{};
    for (const auto& field : fields)
        ASSERT_NE(field.get(saved), field.get(empty)) << field.column << " kept its default";
    TempFolder folder;
    const std::string path = folder.path("History.db");
    store::HistoryStore(path).saveRunning(saved);

    const std::optional<core::RunningTest> read = store::unfinishedTest(path);
    ASSERT_TRUE(read);
    expectSameFields(fields, *read, saved);
}

TEST(RecordFields, WhatARunningTestSharesWithItsHistoryRowComesAcrossAndNothingElse)
{
    const auto running = core::runningTestFields();
    const auto finished = core::finishedTestFields();
    const core::RunningTest test = everyFieldDistinct(running);
    core::FinishedTest row;
    core::copySharedFields(running, finished, test, row);
    const core::FinishedTest empty{};
    int shared = 0;
    for (const auto& into : finished) {
        const core::RecordField<core::RunningTest>* from = nullptr;
        for (const auto& field : running)
            if (field.type == into.type && std::string(field.column) == into.column)
                from = &field;
        if (from)
            ++shared;
        EXPECT_EQ(into.get(row), from ? from->get(test) : into.get(empty)) << into.column;
    }
    // The name is the running test's in code page 936, the history's in UTF-8: not shared.
    EXPECT_EQ(row.name, "");
    EXPECT_GE(shared, 12) << "the id, the sample, the counts, the curve and the refusals";
}

/**
 * For each field that came after the first version: a history of the version before, written
 * with every field distinct and then without the field's column, reads the field as its
 * default and the others as they were. Returns how many fields came later.
 */
template <typename Record>
int expectOlderHistoriesRead(std::span<const core::RecordField<Record>> fields,
                             const std::string& table,
                             const std::function<void(store::HistoryStore&, const Record&)>& store,
                             const std::function<std::optional<Record>(const std::string&)>& read)
{
    int later = 0;
    for (const auto& field : fields) {
        if (field.sinceVersion <= 1)
            continue;
        ++later;
        TempFolder folder;
        const std::string path = folder.path("History.db");
        const Record stored = everyFieldDistinct(fields);
        {
            store::HistoryStore history(path);
            store(history, stored);
        }
        // As the version before wrote it, without the columns of that version and later, and
        // read as it is, never migrated.
        std::string older;
        for (const auto& newer : fields)
            if (newer.sinceVersion >= field.sinceVersion)
                older += "ALTER TABLE " + table + " DROP COLUMN " + newer.column + "; ";
        sql(path, older + "PRAGMA user_version = " + std::to_string(field.sinceVersion - 1));
        const std::optional<Record> got = read(path);
        EXPECT_TRUE(got) << field.column;
        if (got)
            expectReadAsBefore(fields, field, *got, stored);
    }
    return later;
}

TEST(RecordFields, AColumnAnOlderHistoryLacksReadsAsItsFieldsDefault)
{
    const int later = expectOlderHistoriesRead<core::FinishedTest>(
                          core::finishedTestFields(), "tests",
                          [](store::HistoryStore& history, const core::FinishedTest& test) {
                              history.append(test);
                          },
                          [](const std::string& path) -> std::optional<core::FinishedTest> {
                              const auto tests = store::readHistory(path);
                              if (tests.size() != 1)
                                  return std::nullopt;
                              return tests[0];
                          }) +
                      expectOlderHistoriesRead<core::RunningTest>(
                          core::runningTestFields(), "running_tests",
                          [](store::HistoryStore& history, const core::RunningTest& test) {
                              history.saveRunning(test);
                          },
                          [](const std::string& path) { return store::unfinishedTest(path); });
    EXPECT_GT(later, 0) << "the refused commits came with the fourth version";
}

TEST(RecordFields, TheKeystrokeLogIsKeptInFullButLeftOutOfTheSummary)
{
    // The log is the bulkiest field: a board listing thousands of tests reads none of it.
    for (const auto& field : core::finishedTestFields())
        if (std::string(field.column) == "keystroke_log") {
            EXPECT_EQ(field.type, core::FieldType::Bytes);
            EXPECT_FALSE(field.usedFor(core::kInSummary));
            EXPECT_TRUE(field.usedFor(core::kToHall));
            EXPECT_EQ(field.sinceVersion, 6);
        }
    core::FinishedTest test;
    test.id = "log-1";
    test.keystrokeLog = std::string("\x00\xFF\xD5\xC5\x00log", 8);
    TempFolder folder;
    const std::string path = folder.path("History.db");
    store::HistoryStore(path).append(test);
    EXPECT_EQ(store::readHistory(path).at(0).keystrokeLog, test.keystrokeLog) << "byte for byte";
    EXPECT_EQ(store::readHistory(path, store::HistoryDetail::Summary).at(0).keystrokeLog, "");
}

} // namespace
