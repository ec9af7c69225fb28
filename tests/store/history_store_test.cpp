// The history database: every finished test kept after the results file, files that are not
// ours set aside and never overwritten, newer ones left untouched, writers that wait.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/keystroke_log_reader.h"
#include "core/messages.h"
#include "core/sha256.h"
#include "core/typing_test.h"
#include "store/file_path.h"
#include "store/hall_outbox.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "store/running_test_lock.h"
#include "tests/support/element_model.h"
#include "tests/support/fake_clocks.h"
#include "tests/support/finished_tests.h"
#include "tests/support/temp_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

using namespace quarvel;
using core::FinishedTest;
using quarvel::testing::sampleTest;
using quarvel::testing::TempFolder;
using store::HistoryStore;

namespace {

/** Runs SQL on the file with the sqlite3 library directly, as another program would. */
void sql(const std::string& path, const char* statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

/** A pragma's value as another connection reads it. */
std::string pragma(const std::string& path, const char* name)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr);
    sqlite3_step(statement);
    const auto* text = sqlite3_column_text(statement, 0);
    const std::string value = text ? reinterpret_cast<const char*>(text) : "";
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

TEST(HistoryStore, KeepsEveryFieldAndEachTestOnce)
{
    TempFolder folder;
    const std::string path = folder.path("History.db");
    HistoryStore history(path);
    history.append(sampleTest("id-1", "张三"));
    FinishedTest second = sampleTest("id-2", "李四");
    second.sampleDigit = -1;
    second.sampleSha256.clear();
    second.typedEvery10s.clear();
    history.append(second);
    history.append(sampleTest("id-1", "张三")); // sent again: kept once

    const std::vector<FinishedTest> tests = store::readHistory(path);
    ASSERT_EQ(tests.size(), 2u);
    const FinishedTest& t = tests[0];
    const FinishedTest expected = sampleTest("id-1", "张三");
    EXPECT_EQ(t.id, expected.id);
    EXPECT_EQ(t.name, expected.name);
    EXPECT_EQ(t.startedUtc, expected.startedUtc);
    EXPECT_EQ(t.finishedUtc, expected.finishedUtc);
    EXPECT_EQ(t.minutes, 10);
    EXPECT_EQ(t.sampleDigit, 3);
    EXPECT_EQ(t.sampleSha256, expected.sampleSha256);
    EXPECT_EQ(t.typedBytes, 1200);
    EXPECT_EQ(t.correctBytes, 1150);
    EXPECT_EQ(t.wrongBytes, 50);
    EXPECT_EQ(t.score, 950);
    EXPECT_EQ(t.charsTyped, 610);
    EXPECT_EQ(t.charsCorrect, 580);
    EXPECT_DOUBLE_EQ(t.speed, 58.0);
    EXPECT_DOUBLE_EQ(t.accuracy, expected.accuracy);
    EXPECT_EQ(t.host, "pc-07");
    EXPECT_EQ(t.typedEvery10s, expected.typedEvery10s);
    EXPECT_EQ(t.status, "finished");
    EXPECT_EQ(t.refusedCommits, 2);
    EXPECT_EQ(tests[1].sampleDigit, -1);
    EXPECT_TRUE(tests[1].typedEvery10s.empty());

    EXPECT_EQ(pragma(path, "user_version"), std::to_string(store::kHistoryVersion));
    EXPECT_EQ(pragma(path, "application_id"), std::to_string(0x51545950));
}

TEST(HistoryStore, AHistoryFromBeforeRefusedCommitsWereCountedIsReadAndMigrated)
{
    TempFolder folder;
    const std::string path = folder.path("History.db");
    HistoryStore(path).append(sampleTest("id-1", "张三"));
    // As the version before wrote it: no count of refused commits.
    sql(path,
        "ALTER TABLE tests DROP COLUMN round_id; ALTER TABLE tests DROP COLUMN start_lateness_ms;"
        "ALTER TABLE running_tests DROP COLUMN round_id;"
        "ALTER TABLE running_tests DROP COLUMN start_lateness_ms;"
        "ALTER TABLE tests DROP COLUMN refused_commits;"
        "ALTER TABLE running_tests DROP COLUMN refused_commits; DROP TABLE hall_refused;"
        "ALTER TABLE tests DROP COLUMN keystroke_log;"
        "ALTER TABLE running_tests DROP COLUMN keystroke_log;"
        "PRAGMA user_version = 3;");
    EXPECT_EQ(store::readHistory(path).at(0).refusedCommits, 0) << "read as it is, unchanged";
    EXPECT_EQ(pragma(path, "user_version"), "3");
    HistoryStore(path).append(sampleTest("id-2", "李四"));
    const std::vector<FinishedTest> tests = store::readHistory(path);
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].refusedCommits, 0);
    EXPECT_EQ(tests[1].refusedCommits, 2);
    EXPECT_EQ(pragma(path, "user_version"), std::to_string(store::kHistoryVersion));
}

TEST(HistoryStore, AHistoryFromBeforeKeystrokeLogsMigratesWithItsRowsWhole)
{
    TempFolder folder;
    const std::string path = folder.path("History.db");
    HistoryStore(path).append(sampleTest("id-1", "张三"));
    core::RunningTest running;
    running.id = "running-1";
    running.typed = core::ansiFromUtf8("打字");
    HistoryStore(path).saveRunning(running);
    // As the fifth version wrote it: no keystroke logs.
    sql(path,
        "ALTER TABLE tests DROP COLUMN round_id; ALTER TABLE tests DROP COLUMN start_lateness_ms;"
        "ALTER TABLE running_tests DROP COLUMN round_id;"
        "ALTER TABLE running_tests DROP COLUMN start_lateness_ms;"
        "ALTER TABLE tests DROP COLUMN keystroke_log;"
        "ALTER TABLE running_tests DROP COLUMN keystroke_log; PRAGMA user_version = 5;");
    const FinishedTest before = store::readHistory(path).at(0);
    EXPECT_EQ(before.keystrokeLog, "") << "read as it is: none kept";
    EXPECT_EQ(pragma(path, "user_version"), "5");

    FinishedTest logged = sampleTest("id-2", "李四");
    logged.keystrokeLog = std::string("\0\xD5\xC5\xFF", 4);
    HistoryStore(path).append(logged);
    EXPECT_EQ(pragma(path, "user_version"), std::to_string(store::kHistoryVersion));
    const std::vector<FinishedTest> tests = store::readHistory(path);
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].id, "id-1");
    EXPECT_EQ(tests[0].name, "张三");
    EXPECT_EQ(tests[0].score, before.score);
    EXPECT_EQ(tests[0].typedEvery10s, before.typedEvery10s);
    EXPECT_EQ(tests[0].keystrokeLog, "");
    EXPECT_EQ(tests[1].keystrokeLog, logged.keystrokeLog);
    const std::optional<core::RunningTest> unfinished = store::unfinishedTest(path);
    ASSERT_TRUE(unfinished);
    EXPECT_EQ(unfinished->typed, running.typed);
    EXPECT_EQ(unfinished->keystrokeLog, "");
}

TEST(HistoryStore, TheFileIsInWriteAheadMode)
{
    TempFolder folder;
    const std::string path = folder.path("History.db");
    HistoryStore(path).append(sampleTest("id-1", "a"));
    EXPECT_EQ(pragma(path, "journal_mode"), "wal");
}

struct NotOursCase
{
    const char* name;
    std::function<void(const std::string& path)> make;
};

TEST(HistoryStore, AFileThatIsNotOursIsSetAsideWithItsBytesAndANewHistoryStarted)
{
    const NotOursCase cases[] = {
        {"bytes that are no database",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
         }},
        {"a damaged database (header kept, pages overwritten)",
         [](const std::string& path) {
             sql(path, "PRAGMA application_id = 1364482384; CREATE TABLE t(x); "
                       "INSERT INTO t VALUES (randomblob(9000));");
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(100);
             file << std::string(3000, '\xFF');
         }},
        {"another program's database",
         [](const std::string& path) {
             sql(path, "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES ('x');");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.path("History.db");
        c.make(path);
        const std::string before = folder.read("History.db");

        try {
            HistoryStore(path).append(sampleTest("id-1", "a"));
            FAIL() << "the set-aside was not reported";
        } catch (const core::Exception& error) {
            EXPECT_NE(error.message().find(core::ansiFromUtf8("已改名为")), std::string::npos)
                << error.message();
        }
        // The old bytes live on under the new name; the new history holds the test.
        std::string setAside;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path("")))
            if (entry.path().filename().string().starts_with("History.db.set-aside-") &&
                !entry.path().string().ends_with("-wal") &&
                !entry.path().string().ends_with("-shm"))
                setAside = entry.path().filename().string();
        ASSERT_FALSE(setAside.empty());
        EXPECT_EQ(folder.read(setAside), before);
        ASSERT_EQ(store::readHistory(path).size(), 1u);
    }
}

TEST(HistoryStore, AFolderNamedInChineseWithSpacesHoldsTheHistoryItsLocksAndItsSetAside)
{
    // A lab's shared folder, named as an organiser names it; on Windows every one of these
    // paths must reach the file system in UTF-16, not through the machine's code page.
    TempFolder folder;
    const std::string pc = "机房 一/";
    folder.write(pc + "History.db", std::string(5000, 'x')); // damaged: to be set aside
    const std::string path = folder.path(pc + "History.db");
    HistoryStore history(path);
    EXPECT_THROW(history.append(sampleTest("id-1", "a")), core::Exception);
    history.append(sampleTest("id-2", "b"));
    ASSERT_EQ(store::readHistory(path).size(), 2u);
    int setAside = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(store::filePath(folder.path(pc)))) {
        const std::u8string name = entry.path().filename().u8string();
        const std::string utf8(name.begin(), name.end());
        setAside += utf8.starts_with("History.db.set-aside-") &&
                    folder.read(pc + utf8) == std::string(5000, 'x');
    }
    EXPECT_EQ(setAside, 1);

    auto held = store::RunningTestLock::take(path, "id-3");
    ASSERT_TRUE(held);
    EXPECT_FALSE(store::RunningTestLock::take(path, "id-3")) << "a test is held once";
    held.reset();
    EXPECT_TRUE(store::RunningTestLock::take(path, "id-3")) << "let go, it can be taken again";
}

TEST(HistoryStore, AnEmptyFileMadeAheadIsAnEmptyHistoryAndKeepsItsMode)
{
#ifdef _WIN32
    GTEST_SKIP() << "a file's mode is POSIX's: on Windows a file takes its folder's rights";
#endif
    TempFolder folder;
    const std::string path = folder.path("History.db");
    folder.write("History.db", "");
    std::filesystem::permissions(path, std::filesystem::perms(0664));
    EXPECT_TRUE(store::readHistory(path).empty());
    EXPECT_FALSE(store::unfinishedTest(path));
    EXPECT_EQ(store::unsentCount(path, ""), 0);
    HistoryStore writer(path); // open, as the typing program keeps it between tests
    writer.append(sampleTest("id-1", "a"));
    EXPECT_EQ(store::readHistory(path).size(), 1u);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0664));
    EXPECT_EQ(std::filesystem::status(path + "-wal").permissions(), std::filesystem::perms(0664))
        << "another typist of the group could not write the history";
}

TEST(HistoryStore, AStoreWritesToTheFileItsPathNamesNowNotToOneMovedAway)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows renames no file that SQLite holds open: it cannot move away";
#endif
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by another program's file" : "moved away");
        TempFolder folder;
        const std::string path = folder.path("History.db");
        HistoryStore history(path);
        history.append(sampleTest("id-1", "a"));
        for (const char* suffix : {"", "-wal", "-shm"})
            if (std::filesystem::exists(path + suffix))
                std::filesystem::rename(path + suffix, folder.path("Moved.db") + suffix);
        if (replaced)
            sql(path, "CREATE TABLE contacts(name TEXT);");

        try {
            history.append(sampleTest("id-2", "b"));
            EXPECT_FALSE(replaced) << "the set-aside was not reported";
        } catch (const core::Exception& error) {
            EXPECT_TRUE(replaced) << error.message();
        }
        const std::vector<FinishedTest> now = store::readHistory(path);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].id, "id-2");
        const std::vector<FinishedTest> moved = store::readHistory(folder.path("Moved.db"));
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].id, "id-1");
    }
}

TEST(HistoryStore, ANewerVersionsHistoryIsRefusedAndLeftUntouched)
{
    TempFolder folder;
    const std::string path = folder.path("History.db");
    sql(path, "PRAGMA application_id = 1364482384; PRAGMA user_version = 99; "
              "CREATE TABLE tests(x); CREATE TABLE other(y);");
    const std::string before = folder.read("History.db");
    const auto expectRefused = [&](const std::function<void()>& action) {
        try {
            action();
            FAIL() << "not refused";
        } catch (const core::Exception& error) {
            EXPECT_EQ(error.message(), core::messages::historyTooNew(path, 99));
        }
    };
    expectRefused([&] { HistoryStore(path).append(sampleTest("id-1", "a")); });
    expectRefused([&] { store::readHistory(path); });
    EXPECT_EQ(folder.read("History.db"), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST(HistoryStore, AWriterWaitsForAnotherAndGivesUpWithAClearMessage)
{
    TempFolder folder;
    const std::string path = folder.path("History.db");
    HistoryStore(path).append(sampleTest("id-0", "a"));

    // Another process's write transaction, held for a while.
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    HistoryStore(path).append(sampleTest("id-1", "b")); // waits, then writes
    release.join();
    EXPECT_EQ(store::readHistory(path).size(), 2u);

    // Held past the wait: refused with the database's reason, nothing half written.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        HistoryStore(path, 200).append(sampleTest("id-2", "c"));
        FAIL() << "no error";
    } catch (const core::Exception& error) {
        EXPECT_EQ(error.message(), core::messages::historyNotWritten(path, "database is locked"));
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store::readHistory(path).size(), 2u);
}

TEST(HistoryStore, AMissingOrForeignFileIsUnreadableForTheBoard)
{
    TempFolder folder;
    EXPECT_THROW(store::readHistory(folder.path("none.db")), core::Exception);
    sql(folder.path("other.db"), "CREATE TABLE contacts(name TEXT);");
    EXPECT_THROW(store::readHistory(folder.path("other.db")), core::Exception);
}

/** The names in a folder, to tell what a reader left beside a file. */
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(HistoryStore, TheBoardReadsAHistoryWritingNothingBesideItAndHearsOfAMissingWal)
{
    TempFolder folder;
    // A writer that stays open, as the typing program does between tests: its tests are in
    // the -wal, beside its -shm.
    auto writer = std::make_unique<HistoryStore>(folder.path("pc/History.db"));
    std::filesystem::create_directories(folder.path("pc"));
    writer->append(sampleTest("1", "张三"));
    writer->append(sampleTest("2", "李四"));
    const auto copyOf = [&](const std::string& to, std::initializer_list<const char*> suffixes) {
        std::filesystem::create_directories(folder.path(to));
        for (const char* suffix : suffixes)
            std::filesystem::copy_file(folder.path(std::string("pc/History.db") + suffix),
                                       folder.path(to + "/History.db" + suffix));
    };
    copyOf("with-wal", {"", "-wal"});
    copyOf("without-wal", {""});

    struct Case
    {
        const char* name;
        std::string folder;
        std::size_t tests; ///< how many are read; SIZE_MAX: the read is refused
        bool writerClosedFirst = false;
    };
    const Case cases[] = {
        {"a history its program has open: through the program's -shm", "pc", 2},
        {"a history and its -wal copied from a PC: both read, nothing made beside them", "with-wal",
         2},
        {"a history copied without its -wal while its program ran: refused, not empty",
         "without-wal", SIZE_MAX},
        {"a history its program has closed: the file alone, no -shm or -wal made", "pc", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.writerClosedFirst)
            writer.reset();
        const std::set<std::string> before = entriesOf(folder.path(c.folder));
        const std::string path = folder.path(c.folder + "/History.db");
        if (c.tests == SIZE_MAX) {
            try {
                store::readHistory(path);
                ADD_FAILURE() << "read";
            } catch (const core::Exception& error) {
                EXPECT_NE(core::utf8FromAnsi(error.message()).find("History.db-wal"),
                          std::string::npos);
            }
        } else {
            EXPECT_EQ(store::readHistory(path, store::HistoryDetail::Summary).size(), c.tests);
            ASSERT_FALSE(store::readHistory(path).empty());
            EXPECT_EQ(store::curveOf(path, "2"), (std::vector<std::int64_t>{20, 41, 63}));
        }
        EXPECT_EQ(entriesOf(folder.path(c.folder)), before);
    }
}

/** A whole test through the typing test, its finish writing Note.ini and then the history. */
class FinishToHistory : public ::testing::Test
{
protected:
    FinishToHistory()
    {
        for (int n = 0; n < 10; ++n)
            folder.write("Text/Text" + std::to_string(n) + ".txt",
                         core::ansiFromUtf8("打字abc") + std::to_string(n));
        folder.write("zvNote.txt", "notice");
        model.onTypedTextChange = [this] { test.RichEdit2Change(); };
    }

    /** Runs a one-minute test of sample 2, typing at the seconds given. */
    void runTest(const std::string& name)
    {
        model.setText(core::TextElement::Edit1, core::ansiFromUtf8(name));
        model.setText(core::TextElement::MaskEdit1, "1");
        model.setText(core::TextElement::MaskEdit3, "2");
        test.Button1Click();
        for (int second = 1; second <= 60; ++second) {
            if (second == 5)
                model.type(core::ansiFromUtf8("打"));
            if (second == 15)
                model.type(core::ansiFromUtf8("打字ab\r\nX"));
            ticks.now = second * 1000;
            utc.now += 1000;
            test.Timer1Timer();
        }
    }

    TempFolder folder;
    core::ProgramFiles files{folder.folder()};
    quarvel::testing::FixedClock clock;
    quarvel::testing::FakeTicks ticks;
    quarvel::testing::FakeUtc utc;
    quarvel::testing::ElementModel model;
    HistoryStore history{files.historyPath()};
    core::TypingTest test{model, files, clock, &ticks, &history, &utc};
};

TEST_F(FinishToHistory, TheRowHoldsTheRecordTheCharactersAndTheCurve)
{
    runTest("王五");
    EXPECT_EQ(folder.read("Note.ini"),
              core::ansiFromUtf8("[成绩记录]\r\n王五=-6;6;3;1\r\n")); // as ever
    const std::vector<FinishedTest> tests = store::readHistory(files.historyPath());
    ASSERT_EQ(tests.size(), 1u);
    const FinishedTest& t = tests[0];
    EXPECT_EQ(t.id.size(), 36u);
    EXPECT_EQ(t.name, "王五");
    EXPECT_EQ(t.startedUtc, "2026-12-16T09:00:00.000Z");
    EXPECT_EQ(t.finishedUtc, "2026-12-16T09:01:00.000Z");
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.sampleDigit, 2);
    EXPECT_EQ(t.sampleSha256, core::sha256Hex(folder.read("Text/Text2.txt")));
    // Note.ini's four numbers, the same in the row.
    EXPECT_EQ(t.typedBytes, 9);
    EXPECT_EQ(t.correctBytes, 6);
    EXPECT_EQ(t.wrongBytes, 3);
    EXPECT_EQ(t.score, -6);
    // 打 字 a b X: five characters, the line end not one; 打字ab match the sample's places.
    EXPECT_EQ(t.charsTyped, 5);
    EXPECT_EQ(t.charsCorrect, 4);
    EXPECT_DOUBLE_EQ(t.speed, 4.0);
    EXPECT_DOUBLE_EQ(t.accuracy, 0.8);
    EXPECT_EQ(t.typedEvery10s, (std::vector<std::int64_t>{2, 9, 9, 9, 9, 9}));
    EXPECT_FALSE(t.host.empty());

    runTest("赵六");
    EXPECT_EQ(store::readHistory(files.historyPath()).size(), 2u) << "every test kept";
}

TEST_F(FinishToHistory, TheRowHoldsTheKeystrokeLogThatReplaysToTheTypedText)
{
    runTest("王五");
    const std::vector<FinishedTest> tests = store::readHistory(files.historyPath());
    ASSERT_EQ(tests.size(), 1u);
    ASSERT_FALSE(tests[0].keystrokeLog.empty());
    EXPECT_EQ(core::replayKeystrokeLog(tests[0].keystrokeLog), core::ansiFromUtf8("打字ab\r\nX"))
        << "the box's text at the finish, as it was typed";
    EXPECT_EQ(
        store::readHistory(files.historyPath(), store::HistoryDetail::Summary).at(0).keystrokeLog,
        "")
        << "a board's list reads none of it";
}

TEST_F(FinishToHistory, AHistoryThatCannotBeWrittenIsReportedAfterAWholeFinish)
{
    std::filesystem::create_directory(files.historyPath()); // a folder where the file should be
    // Told before the finish box, which follows it: the finish goes on.
    EXPECT_NO_THROW(runTest("王五"));
    ASSERT_EQ(model.messages.size(), 2u);
    EXPECT_TRUE(model.messages[0].starts_with("error: "));
    EXPECT_NE(model.messages[0].find(core::ansiFromUtf8("无法写入")), std::string::npos);
    EXPECT_EQ(folder.read("Note.ini"), core::ansiFromUtf8("[成绩记录]\r\n王五=-6;6;3;1\r\n"));
    EXPECT_EQ(model.messages.back(), core::messages::testFinished()) << "the finish went on";
    EXPECT_TRUE(model.enabled(core::SwitchElement::Button1));
}

} // namespace
