// The minutes are read off the replay as it passes each minute's end, so that a typist sees
// where they slowed; the missed characters compare byte by byte at the same place, as the
// typing program's scoring does, so that the page blames what the score counted wrong.
#include "typist_page.h"

#include "local_time.h"
#include "verdict.h"

#include "core/character_count.h"
#include "core/keystroke_log_reader.h"

#include <algorithm>
#include <map>

namespace quarvel::board {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
/** The sample's first characters shown to tell it from another. */
constexpr std::size_t kSampleOpeningCharacters = 16;

std::string sampleText(const BoardRow& line, const core::AnsiString* sample)
{
    std::string text = line.sampleDigit >= 0 ? "范文 " + std::to_string(line.sampleDigit) : "";
    if (!sample)
        return text.empty() ? "未知" : text;
    core::AnsiString opening;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < sample->size() && characters < kSampleOpeningCharacters;) {
        const std::size_t length = core::ansiCharLength(*sample, at);
        const char first = (*sample)[at];
        if (first != '\r' && first != '\n') {
            opening += sample->substr(at, length);
            ++characters;
        }
        at += length;
    }
    const bool more = characters == kSampleOpeningCharacters;
    return (text.empty() ? "" : text + ": ") + core::utf8FromAnsi(opening) + (more ? "…" : "");
}

std::int64_t charactersCounted(const core::AnsiString* sample, std::string_view text)
{
    const core::CharacterCount count = core::countCharacters(sample ? *sample : "", text);
    return sample ? count.correct : count.typed;
}

std::vector<MissedCharacter> mostMissed(const core::AnsiString& sample,
                                        const core::AnsiString& typed)
{
    std::map<core::AnsiString, std::int64_t> times;
    std::map<core::AnsiString, std::size_t> firstAt;
    for (std::size_t at = 0; at < typed.size() && at < sample.size();) {
        const std::size_t length = core::ansiCharLength(typed, at);
        const char expected = sample[at];
        const bool lineEnd = expected == '\r' || expected == '\n';
        if (!lineEnd && sample.compare(at, length, typed, at, length) != 0) {
            const core::AnsiString character = sample.substr(at, core::ansiCharLength(sample, at));
            ++times[character];
            firstAt.emplace(character, at);
        }
        at += length;
    }
    std::vector<MissedCharacter> missed;
    std::vector<std::size_t> order;
    for (const auto& [character, count] : times) {
        missed.push_back({core::utf8FromAnsi(character), count});
        order.push_back(firstAt[character]);
    }
    // Most first; among equals, the one the sample has first, so that a page reads the same
    // every time it is printed.
    std::vector<std::size_t> index(missed.size());
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = i;
    std::sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
        return missed[a].times != missed[b].times ? missed[a].times > missed[b].times
                                                  : order[a] < order[b];
    });
    std::vector<MissedCharacter> shown;
    for (std::size_t i = 0; i < index.size() && i < kMissedCharactersShown; ++i)
        shown.push_back(missed[index[i]]);
    return shown;
}

} // namespace

TypistPage typistPageOf(const BoardRow& line, std::string_view keystrokeLog,
                        const core::AnsiString* sample)
{
    TypistPage page;
    page.name = line.name;
    const std::string& when = line.finishedUtc.empty() ? line.startedUtc : line.finishedUtc;
    page.date = when.empty() ? std::string() : localTimeText(when).substr(0, 10);
    page.sample = sampleText(line, sample);
    page.minutes = line.minutes;
    page.speed = line.speed;
    page.correct = line.correct;
    page.wrong = line.wrong;
    page.accuracy = line.accuracy;
    page.keys = line.keys;
    page.verdict = verdictText(line.verdict);
    if (keystrokeLog.empty())
        return page;
    std::vector<double> minutes;
    core::AnsiString text;
    try {
        core::KeystrokeLogReader reader(keystrokeLog);
        core::KeystrokeEdit edit;
        std::int64_t counted = 0;
        auto closeMinutesBefore = [&](std::int64_t atMs) {
            while (atMs > static_cast<std::int64_t>(minutes.size() + 1) * kMinuteMs) {
                const std::int64_t now = charactersCounted(sample, text);
                minutes.push_back(static_cast<double>(now - counted));
                counted = now;
            }
        };
        while (reader.next(edit)) {
            if (!edit.changesText())
                continue;
            closeMinutesBefore(edit.atMs);
            core::applyEdit(text, edit);
        }
        // The minutes the test ran, typed in or not; the last one open closes at the end.
        closeMinutesBefore(static_cast<std::int64_t>(line.minutes) * kMinuteMs);
        if (minutes.size() < static_cast<std::size_t>(std::max(line.minutes, 1)) ||
            charactersCounted(sample, text) != counted)
            minutes.push_back(static_cast<double>(charactersCounted(sample, text) - counted));
    } catch (const core::KeystrokeLogError&) {
        return page; // the verdict says what is wrong with it
    }
    page.speedEachMinute = std::move(minutes);
    if (sample)
        page.mostMissed = mostMissed(*sample, text);
    return page;
}

} // namespace quarvel::board
