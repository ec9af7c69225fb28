// The seeds are written by the store as the typing program writes a test; the copies are made
// in SQL, as a history made by the store one test at a time would take minutes to grow.
#include "history_with_logs.h"

#include "history_copies.h"
#include "typed_test.h"

#include "core/sha256.h"
#include "store/history_store.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

namespace quarvel::bench {

std::string historyWithLogs(const std::filesystem::path& folder, long count, int characters,
                            int minutes)
{
    constexpr int kSeeds = 32;
    std::filesystem::create_directories(folder / "Text");
    const std::string path = (folder / "History.db").string();
    std::filesystem::remove(path);
    std::string sampleFile;
    {
        store::HistoryStore history(path);
        for (int seed = 0; seed < kSeeds && seed < count; ++seed) {
            const TypedTest typed = typedTest(characters, minutes, static_cast<unsigned>(seed));
            sampleFile = typed.sampleFile;
            core::FinishedTest test;
            test.id = "seed-" + std::to_string(seed);
            test.name = "考生";
            test.startedUtc = "2026-12-16T09:00:00.000Z";
            test.finishedUtc = "2026-12-16T09:" + std::string(minutes < 10 ? "0" : "") +
                               std::to_string(minutes) + ":00.000Z";
            test.minutes = minutes;
            test.sampleDigit = 3;
            test.sampleSha256 = core::sha256Hex(typed.sampleFile);
            test.typedBytes = typed.score.typed;
            test.correctBytes = typed.score.correct;
            test.wrongBytes = typed.score.wrong;
            test.score = typed.score.points();
            test.charsTyped = typed.charactersTyped;
            test.charsCorrect = typed.charactersCorrect;
            test.speed = static_cast<double>(typed.charactersCorrect) / minutes;
            test.accuracy = typed.charactersTyped > 0
                                ? static_cast<double>(typed.charactersCorrect) /
                                      static_cast<double>(typed.charactersTyped)
                                : 0;
            test.host = "pc1";
            test.typedEvery10s = std::vector<std::int64_t>(static_cast<std::size_t>(minutes) * 6,
                                                           typed.score.typed / (minutes * 6));
            test.keystrokeLog = typed.log;
            history.append(test);
        }
    }
    std::ofstream(folder / "Text" / "Text3.txt", std::ios::binary) << sampleFile;
    if (count > kSeeds) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("the benchmark's history did not open");
        try {
            copySeedTests(db, count, kSeeds);
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }
    return path;
}

} // namespace quarvel::bench
