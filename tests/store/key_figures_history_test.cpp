// A history of the version before the key figures opens, takes their columns on, and keeps its
// tests as they were, with none; a test finished since has its figures.
#include "core/finished_test_fields.h"
#include "store/history_reader.h"
#include "store/history_schema.h"
#include "store/history_store.h"
#include "tests/support/finished_tests.h"
#include "tests/support/temp_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

using namespace quarvel;

namespace {

void sql(const std::string& path, const std::string& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string userVersion(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
    sqlite3_step(statement);
    const std::string version = std::to_string(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return version;
}

TEST(KeyFiguresHistory, AHistoryFromBeforeThemOpensAndItsTestsHaveNone)
{
    quarvel::testing::TempFolder folder;
    const std::string path = folder.path("History.db");
    core::FinishedTest old = quarvel::testing::sampleTest("id-old", "张三");
    old.keys = {1.0, 1.0, 1, 1, 1.0};
    store::HistoryStore(path).append(old);
    // As the seventh version wrote it: no column for any key figure.
    std::string seventh;
    for (const auto& field : core::finishedTestFields())
        if (field.sinceVersion == 8)
            seventh += "ALTER TABLE tests DROP COLUMN " + std::string(field.column) + ";";
    ASSERT_FALSE(seventh.empty());
    sql(path, seventh + "PRAGMA user_version = 7;");
    EXPECT_EQ(store::readHistory(path).at(0).keys, core::KeyFigures{}) << "read as it is: none";

    core::FinishedTest keyed = quarvel::testing::sampleTest("id-new", "李四");
    keyed.keys = {4.5, 2.25, 3, 7, 0.95};
    store::HistoryStore(path).append(keyed);
    EXPECT_EQ(userVersion(path), std::to_string(store::kHistoryVersion));
    for (const store::HistoryDetail detail :
         {store::HistoryDetail::Full, store::HistoryDetail::Summary}) {
        const std::vector<core::FinishedTest> tests = store::readHistory(path, detail);
        ASSERT_EQ(tests.size(), 2u);
        EXPECT_EQ(tests[0].id, "id-old");
        EXPECT_EQ(tests[0].score, old.score) << "the old test as it was";
        EXPECT_EQ(tests[0].keys, core::KeyFigures{}) << "and with no key figures";
        EXPECT_EQ(tests[1].keys, keyed.keys);
    }
}

} // namespace
