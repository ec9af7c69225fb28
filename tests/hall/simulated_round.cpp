// The simulated PC's round: it watches the hall's rounds, waits for the start, types the
// sample's first line a character at a time at a typist's pace, streams its progress, and keeps
// its finished test, with the round's id and the roster's name, for its sender.
#include "simulated_round.h"

#include "core/character_count.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/random_uuid.h"
#include "core/sha256.h"
#include "core/text_file.h"
#include "core/utc_time.h"
#include "hall/round_watcher.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace quarvel::testing {

namespace {

/** What the watcher's thread tells the typist's. */
struct Told
{
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<hall::RoundStart> start;
    std::optional<hall::SeatRound> round; ///< the latest news of the round now or next
};

/** The sample's first line: what a typist here types. */
core::AnsiString firstLine(const std::string& sampleBytes)
{
    const core::AnsiString text = core::textFromFileBytes(sampleBytes).text;
    return text.substr(0, text.find_first_of("\r\n"));
}

/** The bytes of the character at `at`: two for a code page 936 lead byte, else one. */
std::size_t characterAt(const core::AnsiString& text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
}

} // namespace

core::FinishedTest typeRound(const hall::ContestSettings& settings, std::chrono::milliseconds pace)
{
    Told told;
    hall::RoundWatcher watcher(
        settings,
        [&](const hall::RoundNews& news) {
            const std::lock_guard lock(told.mutex);
            told.round = news.round;
            told.changed.notify_all();
        },
        [&](const hall::RoundStart& start) {
            const std::lock_guard lock(told.mutex);
            told.start = start;
            told.changed.notify_all();
        });
    std::unique_lock lock(told.mutex);
    told.changed.wait(lock, [&] { return told.start.has_value(); });
    const hall::RoundStart start = *told.start;
    lock.unlock();
    const std::string& roundId = start.round.round.id;
    const std::string name = start.round.mine ? start.round.mine->name : "考生";
    watcher.postStart(roundId, start.startedAtMs, name);

    const core::AnsiString sample = firstLine(start.sampleBytes);
    const auto began = std::chrono::steady_clock::now();
    const std::int64_t startedUtc = core::SystemUtcClock().unixMilliseconds();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - began)
            .count();
    };
    core::KeystrokeLog log;
    core::AnsiString typed;
    std::vector<std::int64_t> typedEvery10s;
    int minutes = start.round.round.minutes;
    const auto report = [&] {
        const core::Score score = core::scoreTyping(sample, typed);
        hall::SeatProgress progress;
        progress.seat = settings.seat;
        progress.startedAtMs = start.startedAtMs;
        progress.latenessMs = start.latenessMs;
        progress.typedBytes = score.typed;
        progress.correctBytes = score.correct;
        progress.wrongBytes = score.wrong;
        progress.keystrokeLog = log.bytes();
        watcher.postProgress(roundId, progress);
    };
    std::int64_t lastReport = 0;
    for (;;) {
        {
            // The round as the server says it now: extended, ended early, or gone.
            const std::lock_guard news(told.mutex);
            if (!told.round || told.round->round.id != roundId || told.round->round.endedAtMs)
                break;
            minutes = told.round->round.minutes;
        }
        const std::int64_t now = elapsedMs();
        if (now >= std::int64_t{minutes} * 60'000)
            break;
        while (static_cast<std::int64_t>(typedEvery10s.size() + 1) * 10'000 <= now)
            typedEvery10s.push_back(static_cast<std::int64_t>(typed.size()));
        if (typed.size() < sample.size()) {
            const core::AnsiString before = typed;
            typed += sample.substr(typed.size(), characterAt(sample, typed.size()));
            log.record(now, core::changeBetween(before, typed));
        }
        if (now - lastReport >= hall::RoundWatcher::kProgressPeriod.count()) {
            lastReport = now;
            report();
        }
        std::this_thread::sleep_for(pace);
    }
    report(); // the figures the test ends with, as the window sends them
    // The watcher sends at most every kProgressPeriod and goes with this function: it is given
    // the time to send the last report.
    std::this_thread::sleep_for(hall::RoundWatcher::kProgressPeriod +
                                std::chrono::milliseconds(500));

    const core::Score score = core::scoreTyping(sample, typed);
    const core::CharacterCount characters = core::countCharacters(sample, typed);
    core::FinishedTest test;
    test.id = core::randomUuid();
    test.name = name;
    test.startedUtc = core::isoUtc(startedUtc);
    test.finishedUtc = core::isoUtc(core::SystemUtcClock().unixMilliseconds());
    test.minutes = minutes;
    test.sampleSha256 = core::sha256Hex(start.sampleBytes);
    test.typedBytes = score.typed;
    test.correctBytes = score.correct;
    test.wrongBytes = score.wrong;
    test.score = score.points();
    test.charsTyped = characters.typed;
    test.charsCorrect = characters.correct;
    test.speed = static_cast<double>(characters.correct) / minutes;
    test.accuracy = characters.typed > 0 ? static_cast<double>(characters.correct) /
                                               static_cast<double>(characters.typed)
                                         : 0;
    test.host = "simulated-" + settings.seat;
    test.typedEvery10s = typedEvery10s;
    test.keystrokeLog = log.bytes();
    test.roundId = roundId;
    test.startLatenessMs = std::max<std::int64_t>(0, start.latenessMs);
    return test;
}

} // namespace quarvel::testing
