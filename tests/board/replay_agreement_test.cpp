// The replay as a board checks a line, against the replay as it was before it was made fast:
// the same flags, key figures and character counts, to the bit, over many logs made at random
// (even keys and bursts, pauses, resumes, pastes and their undos, edits anywhere, a buffer
// used again from one log to the next).
#include "board/typing_flags.h"
#include "core/ansi_text.h"
#include "core/character_count.h"
#include "core/key_figures.h"
#include "core/keystroke_log.h"
#include "core/keystroke_log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel::board {
namespace {

// ---- The replay before: the flags' bands counted run by run, the rate divided for every
// entry, the key counts inserted, the characters compared as substrings. ----

class FlagWatchBefore
{
public:
    explicit FlagWatchBefore(double speedLimit = kDefaultSpeedLimit);

    /** One change read from the log; `textBefore` is the text it applies to. */
    void see(const core::KeystrokeEdit& edit, std::string_view textBefore);

    const board::TypingFlags& flags() const { return m_flags; }

    /** Bands of the intervals' logarithms: 0 ms, then ln 1 ms to ln 10^6 ms by 25ths. */
    static constexpr int kIntervalBands = 2 + 346;
    /** The bands that hold all intervals within a tenth of a median, wherever it lies. */
    static constexpr int kBandsJudged = 7;
    /** The time of the last change seen, 0 before any. */
    std::int64_t lastMs() const { return m_lastMs; }

private:
    void seeInterval(std::int64_t ms);
    void seeEntry(std::int64_t atMs, std::int64_t characters);

    board::TypingFlags m_flags;
    double m_speedLimit;
    std::int64_t m_lastMs = 0;
    std::int64_t m_lastEntryMs = -1;
    bool m_lastWasResume = false;
    std::int64_t m_resumeJumpsMs = 0;
    void judgeRegularity();
    void countInBand(std::int64_t ms, int change);

    // The window of key intervals, a ring.
    std::vector<std::int64_t> m_intervals;
    std::size_t m_next = 0;
    std::size_t m_sinceJudged = 0;
    // The window's intervals counted in runs of kBandsJudged bands of their logarithm, and how
    // many runs hold over half of them: only then may the window be even (typing_flags.cpp).
    std::array<std::uint16_t, kIntervalBands> m_runHeld{};
    int m_fullRuns = 0;
    bool m_judgedOnce = false;
    // The entries of the fastest stretch being measured: (time, characters).
    std::vector<std::pair<std::int64_t, std::int64_t>> m_stretch;
    std::size_t m_stretchStart = 0;
    std::int64_t m_stretchCharacters = 0;
    // The last large removal, so that its undo is not taken for text entered at once.
    std::string m_lastRemoved;
    std::size_t m_lastRemovedAt = 0;
};

/** An interval longer than this (a pause) counts as this. */
constexpr std::int64_t kLongestInterval = 1'000'000;

/**
 * Intervals are counted in bands a 25th of their natural logarithm wide (band 0 for 0 ms). A
 * window whose spread is below kMachineRegularity has over half of its intervals within a
 * tenth of their median, a range 0.2 of a logarithm wide, which lies in 7 bands at most: a
 * window without such a run of bands is not even, and is not sorted to be told so. A person's
 * window (a spread of the logarithms of 0.5) holds a fifth of its intervals in 7 bands.
 */
constexpr double kBandsPerUnit = 25;
constexpr std::int64_t kOverHalf = static_cast<std::int64_t>(kRegularityWindow / 2 + 1);

int bandOfLogarithm(std::int64_t ms)
{
    return std::min(FlagWatchBefore::kIntervalBands - 1,
                    1 + static_cast<int>(std::log(static_cast<double>(ms)) * kBandsPerUnit));
}

/** The bands of the intervals keys are typed at, worked out once. */
constexpr std::int64_t kTabledIntervals = 4096;

int bandOf(std::int64_t ms)
{
    static const std::array<std::uint16_t, kTabledIntervals> tabled = [] {
        std::array<std::uint16_t, kTabledIntervals> bands{};
        for (std::int64_t n = 1; n < kTabledIntervals; ++n)
            bands[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(bandOfLogarithm(n));
        return bands;
    }();
    if (ms <= 0)
        return 0;
    return ms < kTabledIntervals ? tabled[static_cast<std::size_t>(ms)] : bandOfLogarithm(ms);
}

bool entersText(core::EditRoute route)
{
    return route == core::EditRoute::Key || route == core::EditRoute::InputMethodCommit;
}

FlagWatchBefore::FlagWatchBefore(double speedLimit) : m_speedLimit(speedLimit)
{
    m_intervals.reserve(kRegularityWindow);
}

void FlagWatchBefore::see(const core::KeystrokeEdit& edit, std::string_view textBefore)
{
    const std::int64_t previousMs = m_lastMs;
    const bool afterResume = std::exchange(m_lastWasResume, edit.route == core::EditRoute::Resume);
    m_lastMs = edit.atMs;
    if (core::unpaid(edit.payment.source))
        ++m_flags.nonKeyboard;
    else if (edit.payment.source == core::KeySource::Unconfirmed)
        m_flags.keysUnconfirmed = true;
    if (edit.route == core::EditRoute::RefusedCommit) {
        if (!core::unpaid(edit.payment.source)) // too long, not unpaid: what a keyboard typed
            ++m_flags.refusedCommits;
        return;
    }
    if (edit.route == core::EditRoute::Resume) {
        if (afterResume) { // a round's resume: the round's clock where the PC came back
            m_resumeJumpsMs += std::max<std::int64_t>(0, edit.atMs - previousMs);
            m_flags.resumeGapSeconds = static_cast<std::int32_t>(
                std::min<std::int64_t>((m_resumeJumpsMs + 500) / 1000, INT32_MAX));
            return;
        }
        // The pause is no interval of typing, and a stretch does not run across it.
        ++m_flags.resumes;
        m_intervals.clear();
        m_next = m_sinceJudged = 0;
        m_runHeld.fill(0);
        m_fullRuns = 0;
        m_stretch.clear();
        m_stretchStart = 0;
        m_stretchCharacters = 0;
        m_lastEntryMs = -1;
        return;
    }
    const std::int64_t added = charactersOf(edit.added);
    // An undo puts back what was typed before: neither one insert nor characters entered now.
    const bool undoesRemoval = added > kLongestTypedCommit && edit.position == m_lastRemovedAt &&
                               edit.added == m_lastRemoved;
    if (added > kLongestTypedCommit && !undoesRemoval) {
        m_flags.longestInsert =
            std::max(m_flags.longestInsert,
                     static_cast<std::int32_t>(std::min<std::int64_t>(added, INT32_MAX)));
        if (m_flags.longInserts < INT32_MAX)
            ++m_flags.longInserts;
    }
    if (edit.removed > static_cast<std::size_t>(kLongestTypedCommit)) {
        m_lastRemoved.assign(textBefore.substr(edit.position, edit.removed));
        m_lastRemovedAt = edit.position;
    }
    if (!entersText(edit.route) || edit.added.empty() || undoesRemoval)
        return;
    if (m_lastEntryMs >= 0)
        seeInterval(edit.atMs - m_lastEntryMs);
    m_lastEntryMs = edit.atMs;
    seeEntry(edit.atMs, added);
}

void FlagWatchBefore::seeInterval(std::int64_t ms)
{
    ms = std::clamp<std::int64_t>(ms, 0, kLongestInterval);
    if (m_intervals.size() < kRegularityWindow) {
        m_intervals.push_back(ms);
    } else {
        countInBand(m_intervals[m_next], -1);
        m_intervals[m_next] = ms;
        if (++m_next == kRegularityWindow)
            m_next = 0;
    }
    countInBand(ms, +1);
    // Judged when the window first fills, and after that every few intervals while the bands
    // say it may be even: a window slides by less than a tenth of itself between two
    // judgements, so no even stretch slips through.
    if (m_intervals.size() < kRegularityWindow)
        return;
    if (m_sinceJudged > 0) {
        --m_sinceJudged;
        return;
    }
    if (m_judgedOnce && m_fullRuns == 0)
        return;
    m_sinceJudged = kRegularityStep - 1;
    m_judgedOnce = true;
    judgeRegularity();
}

void FlagWatchBefore::countInBand(std::int64_t ms, int change)
{
    // Each run of kBandsJudged bands that holds this interval's band gains it or loses it.
    const int band = bandOf(ms);
    const int last = std::min(band, kIntervalBands - kBandsJudged);
    for (int first = std::max(0, band - kBandsJudged + 1); first <= last; ++first) {
        std::uint16_t& held = m_runHeld[static_cast<std::size_t>(first)];
        if (change > 0 && ++held == kOverHalf)
            ++m_fullRuns;
        else if (change < 0 && held-- == kOverHalf)
            --m_fullRuns;
    }
}

void FlagWatchBefore::judgeRegularity()
{
    std::array<std::int64_t, kRegularityWindow> sorted;
    std::copy(m_intervals.begin(), m_intervals.end(), sorted.begin());
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const std::int64_t median = *middle;
    for (std::int64_t& interval : sorted)
        interval = std::abs(interval - median);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const std::int64_t deviation = *middle;
    // Over half of the intervals at 0 ms: keys no hand presses at once, a machine's.
    const double spread =
        median > 0 ? static_cast<double>(deviation) / static_cast<double>(median) : 0;
    if (m_flags.mostRegular >= 0 && spread >= m_flags.mostRegular)
        return;
    m_flags.mostRegular = static_cast<float>(spread);
    m_flags.machineRegular = spread < kMachineRegularity;
}

void FlagWatchBefore::seeEntry(std::int64_t atMs, std::int64_t characters)
{
    // The shortest run of entries, ending at this one, whose characters after its first reach
    // kSustainedCharacters: those characters over the time from its first entry to this one.
    m_stretch.emplace_back(atMs, characters);
    m_stretchCharacters += characters;
    while (m_stretch.size() - m_stretchStart >= 2 && m_stretchCharacters -
                                                             m_stretch[m_stretchStart].second -
                                                             m_stretch[m_stretchStart + 1].second >=
                                                         kSustainedCharacters) {
        m_stretchCharacters -= m_stretch[m_stretchStart].second;
        ++m_stretchStart;
    }
    // Entries before the stretch are dropped now and then, not one by one, and soon enough
    // that the list stays a few KB: grown to a whole test's entries, it was given back to the
    // system at each test's end and its pages faulted in again for the next, a third of the
    // time a board's check took.
    if (m_stretchStart > 256 && m_stretchStart * 2 > m_stretch.size()) {
        m_stretch.erase(m_stretch.begin(),
                        m_stretch.begin() + static_cast<std::ptrdiff_t>(m_stretchStart));
        m_stretchStart = 0;
    }
    const std::int64_t after = m_stretchCharacters - m_stretch[m_stretchStart].second;
    if (after < kSustainedCharacters)
        return;
    const std::int64_t span = std::max<std::int64_t>(1, atMs - m_stretch[m_stretchStart].first);
    const double rate = static_cast<double>(after) * 60000.0 / static_cast<double>(span);
    if (rate > m_speedLimit && rate > m_flags.fastestRate)
        m_flags.fastestRate = static_cast<float>(std::min(rate, 1e9));
}

core::CharacterCount countCharactersBefore(std::string_view sample, std::string_view typed)
{
    core::CharacterCount count;
    std::size_t at = 0;
    while (at < typed.size()) {
        if (typed.compare(at, 2, "\r\n") == 0) {
            at += 2;
            continue;
        }
        const std::size_t length = std::min(core::ansiCharLength(typed, at), typed.size() - at);
        ++count.typed;
        if (at + length <= sample.size() && typed.substr(at, length) == sample.substr(at, length))
            ++count.correct;
        at += length;
    }
    return count;
}

std::int64_t charactersBefore(std::string_view bytes)
{
    return countCharactersBefore({}, bytes).typed;
}

class KeyCountBefore
{
public:
    void see(const core::KeystrokeEdit& edit, const core::AnsiString& text);
    core::KeyFigures figures(std::int32_t minutes, const core::AnsiString& text) const;

private:
    bool m_known = false;
    std::uint64_t m_presses = 0;
    std::uint64_t m_backspaces = 0;
    std::int64_t m_corrections = 0;
    std::vector<double> m_paid;
};

void KeyCountBefore::see(const core::KeystrokeEdit& edit, const core::AnsiString& text)
{
    const core::KeyPayment& paid = edit.payment;
    // A payment of nothing known says nothing of the keys: a resume, a box that does not
    // listen, a window that cannot see the keyboards.
    if (paid.source != core::KeySource::NotRecorded && paid.source != core::KeySource::Unconfirmed)
        m_known = true;
    m_presses += paid.presses;
    m_backspaces += paid.backspaces;
    if (!edit.changesText())
        return;
    if (m_paid.size() != text.size()) // a log read from its middle: its text is the replay's
        m_paid.resize(text.size(), 0);
    if (edit.removed > 0 && edit.route != core::EditRoute::Resume)
        m_corrections +=
            charactersBefore(std::string_view(text).substr(edit.position, edit.removed));
    const auto from = m_paid.begin() + static_cast<std::ptrdiff_t>(edit.position);
    m_paid.erase(from, from + static_cast<std::ptrdiff_t>(edit.removed));
    // Each Backspace/Delete took back a press of its own and, where it erased a composition's
    // letter, that letter's.
    const std::uint32_t erasing = std::min(paid.presses, 2 * paid.backspaces);
    const double each = edit.added.empty() ? 0
                                           : static_cast<double>(paid.presses - erasing) /
                                                 static_cast<double>(edit.added.size());
    m_paid.insert(m_paid.begin() + static_cast<std::ptrdiff_t>(edit.position), edit.added.size(),
                  each);
}

core::KeyFigures KeyCountBefore::figures(std::int32_t minutes, const core::AnsiString& text) const
{
    core::KeyFigures figures;
    if (!m_known)
        return figures;
    const auto presses = static_cast<double>(m_presses);
    if (minutes > 0)
        figures.keysASecond = presses / (static_cast<double>(minutes) * 60);
    if (const std::int64_t characters = charactersBefore(text); characters > 0)
        figures.keysACharacter = presses / static_cast<double>(characters);
    figures.corrections = m_corrections;
    figures.backspaces = static_cast<std::int64_t>(m_backspaces);
    if (m_presses > 0) {
        const double kept = std::accumulate(m_paid.begin(), m_paid.end(), 0.0);
        figures.keyAccuracy = std::clamp(kept / presses, 0.0, 1.0);
    }
    return figures;
}

// ---- The logs. ----

/** Bytes of code page 936 text: ASCII, line ends, double bytes, four-byte forms, stray leads. */
std::string randomText(std::mt19937& random, std::size_t characters)
{
    static const char* const pieces[] = {
        "a",  "b",    "\r\n", "\xD7\xD6", "\xB4\xF2", "\xD7\xD6", "\x81\x30\x81\x30",
        "\r", "\x81", "\xFF", "x"};
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

/** How a made-up typist's keys come: the intervals each kind of log has. */
enum class Pace
{
    Person,  ///< log-normal around 200 ms
    Even,    ///< a machine's, with a few ms of jitter and a pause now and then
    Bursts,  ///< many keys at once, then pauses
    Anything ///< any interval, from 0 to hours
};

std::int64_t intervalOf(std::mt19937& random, Pace pace)
{
    switch (pace) {
    case Pace::Person:
        return static_cast<std::int64_t>(std::lognormal_distribution<double>(5.3, 0.5)(random));
    case Pace::Even:
        return random() % 100 == 0 ? 3000 : 150 + random() % 3;
    case Pace::Bursts:
        return random() % 20 == 0 ? 2000 + random() % 5000 : random() % 3;
    case Pace::Anything:
        break;
    }
    return static_cast<std::int64_t>(std::pow(10.0, (random() % 70) / 10.0));
}

/** A log of `changes` changes; `text` is what it gives. */
std::string randomLog(std::mt19937& random, std::size_t changes, Pace pace, std::string& text)
{
    core::KeystrokeLog log;
    text.clear();
    std::int64_t at = 0;
    std::string lastRemoved;
    std::size_t lastRemovedAt = 0;
    for (std::size_t i = 0; i < changes; ++i) {
        at += intervalOf(random, pace);
        core::TypedChange change;
        const unsigned kind = random() % 100;
        core::KeyPayment payment;
        payment.source = static_cast<core::KeySource>(random() % 10 < 8 ? 0 : random() % 7);
        payment.presses = random() % 6;
        payment.backspaces = payment.presses == 0 ? 0 : random() % (payment.presses + 1);
        change.payment = payment;
        if (kind < 70 || text.empty()) { // typing at the end
            change.position = text.size();
            change.added = randomText(random, 1 + random() % 2);
            change.route = random() % 2 ? core::EditRoute::Key : core::EditRoute::InputMethodCommit;
        } else if (kind < 80) { // a correction at the end or anywhere
            change.position = random() % text.size();
            change.removed = 1 + random() % std::min<std::size_t>(text.size() - change.position, 3);
            if (random() % 2)
                change.added = randomText(random, 1);
        } else if (kind < 84) { // a paste, or a long removal and its undo
            change.position = random() % (text.size() + 1);
            if (!lastRemoved.empty() && random() % 2) {
                change.position = std::min(lastRemovedAt, text.size());
                change.added = lastRemoved;
            } else {
                change.added = randomText(random, 37 + random() % 60);
            }
        } else if (kind < 87 && text.size() > 40) {
            change.position = random() % (text.size() - 40);
            change.removed = 37 + random() % 3;
            lastRemoved = text.substr(change.position, change.removed);
            lastRemovedAt = change.position;
        } else if (kind < 89) { // a resume: the text put back
            change.position = text.size();
            change.added = randomText(random, random() % 3);
            change.route = core::EditRoute::Resume;
            change.payment = {};
        } else if (kind < 91) { // a refused commit
            change.position = random() % (text.size() + 1);
            change.added = randomText(random, 40);
            change.route = core::EditRoute::RefusedCommit;
        } else { // typing in the middle
            change.position = random() % (text.size() + 1);
            change.added = randomText(random, 1);
        }
        if (change.route != core::EditRoute::Resume && change.removed == 0 && change.added.empty())
            change.added = "a";
        log.record(at, change);
        if (change.route != core::EditRoute::RefusedCommit)
            text.replace(change.position, change.removed, change.added);
    }
    return log.bytes();
}

void expectSameFlags(const TypingFlags& fast, const TypingFlags& before)
{
    EXPECT_EQ(fast.longestInsert, before.longestInsert);
    EXPECT_EQ(fast.refusedCommits, before.refusedCommits);
    EXPECT_EQ(fast.longInserts, before.longInserts);
    EXPECT_EQ(std::memcmp(&fast.mostRegular, &before.mostRegular, sizeof(float)), 0)
        << fast.mostRegular << " / " << before.mostRegular;
    EXPECT_EQ(fast.machineRegular, before.machineRegular);
    EXPECT_EQ(std::memcmp(&fast.fastestRate, &before.fastestRate, sizeof(float)), 0)
        << fast.fastestRate << " / " << before.fastestRate;
    EXPECT_EQ(fast.resumes, before.resumes);
    EXPECT_EQ(fast.resumeGapSeconds, before.resumeGapSeconds);
    EXPECT_EQ(fast.nonKeyboard, before.nonKeyboard);
    EXPECT_EQ(fast.keysUnconfirmed, before.keysUnconfirmed);
}

/** The same double, to the bit, or both none. */
void expectSame(const std::optional<double>& fast, const std::optional<double>& before)
{
    ASSERT_EQ(fast.has_value(), before.has_value());
    if (fast) {
        EXPECT_EQ(std::memcmp(&*fast, &*before, sizeof(double)), 0) << *fast << " / " << *before;
    }
}

TEST(FastReplay, GivesTheFlagsKeysAndTextOfTheReplayBeforeOnEveryLog)
{
    std::mt19937 random(20261218);
    // One count of keys for every log, as a board's thread keeps its buffers from one line to
    // the next.
    core::KeyCount keys;
    int logs = 0;
    // The logs raise what the flags measure, or they would compare nothing of them.
    bool anyEven = false;
    bool anyFast = false;
    bool anyLong = false;
    for (const Pace pace : {Pace::Person, Pace::Even, Pace::Bursts, Pace::Anything}) {
        for (int n = 0; n < 60; ++n, ++logs) {
            SCOPED_TRACE("log " + std::to_string(logs));
            std::string expected;
            const std::string log =
                randomLog(random, 1 + random() % (n % 10 == 0 ? 4000 : 700), pace, expected);
            // Limits that a stretch beats and that it does not.
            const double limit = n % 3 == 0 ? 50 : n % 3 == 1 ? kDefaultSpeedLimit : 1e7;
            FlagWatch fast(limit);
            FlagWatchBefore before(limit);
            keys.restart();
            KeyCountBefore keysBefore;
            core::AnsiString text;
            core::AnsiString textBefore;
            core::KeystrokeLogReader reader(log);
            core::KeystrokeEdit edit;
            while (reader.next(edit)) {
                fast.see(edit, text);
                before.see(edit, textBefore);
                keys.see(edit, text);
                keysBefore.see(edit, textBefore);
                core::applyEdit(text, edit);
                if (edit.changesText())
                    textBefore.replace(edit.position, edit.removed, edit.added);
            }
            ASSERT_EQ(text, expected);
            ASSERT_EQ(textBefore, expected);
            expectSameFlags(fast.flags(), before.flags());
            anyEven = anyEven || before.flags().machineRegular;
            anyFast = anyFast || before.flags().fastestRate > 0;
            anyLong = anyLong || before.flags().longInserts > 0;
            EXPECT_EQ(fast.lastMs(), before.lastMs());
            const core::KeyFigures figures = keys.figures(3, text);
            const core::KeyFigures figuresBefore = keysBefore.figures(3, text);
            expectSame(figures.keysASecond, figuresBefore.keysASecond);
            expectSame(figures.keysACharacter, figuresBefore.keysACharacter);
            expectSame(figures.keyAccuracy, figuresBefore.keyAccuracy);
            EXPECT_EQ(figures.corrections, figuresBefore.corrections);
            EXPECT_EQ(figures.backspaces, figuresBefore.backspaces);
        }
    }
    EXPECT_TRUE(anyEven);
    EXPECT_TRUE(anyFast);
    EXPECT_TRUE(anyLong);
}

TEST(FastReplay, CountsTheCharactersOfAnyBytesAsBefore)
{
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        const std::string sample = randomText(random, random() % 40);
        std::string typed = random() % 2 ? sample.substr(0, random() % (sample.size() + 1))
                                         : randomText(random, random() % 40);
        // A typed text that ends in the middle of a character, and bytes changed here and there.
        if (!typed.empty() && random() % 3 == 0)
            typed.pop_back();
        if (!typed.empty() && random() % 3 == 0)
            typed[random() % typed.size()] = static_cast<char>(random());
        const core::CharacterCount fast = core::countCharacters(sample, typed);
        const core::CharacterCount before = countCharactersBefore(sample, typed);
        EXPECT_EQ(fast.typed, before.typed) << n;
        EXPECT_EQ(fast.correct, before.correct) << n;
    }
}

} // namespace
} // namespace quarvel::board
