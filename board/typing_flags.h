// What a keystroke log shows that no person types: the flags shown beside a line's verdict.
#pragma once

#include "line_verdict.h"

#include "core/keystroke_log_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::board {

/**
 * The organiser's default limit of a sustained speed, in characters a minute: above the fastest
 * Chinese typing on an ordinary keyboard on record. Contest finals on record: 221.9 characters a
 * minute over 20 minutes at the 2013 national Chinese characters typing competition, 31 in its
 * first 5 s (372 a minute over a few words); 244 in the 2023 CHERRY Chinese typing final; 316 a
 * minute over 10 minutes reported from a 1998 wubi contest. A stretch of 200 characters takes
 * such a typist some 40 s, far longer than the 5 s burst: 350 lies above every sustained figure.
 * Stenotype machines (速录) reach 600 to 800, and an organiser of such a contest raises the limit.
 */
inline constexpr double kDefaultSpeedLimit = 350;
/** A sustained speed is held over at least this many characters (some 35 s at the limit). */
inline constexpr std::int64_t kSustainedCharacters = 200;
/** The key intervals judged together: a window of this many, slid along the log. */
inline constexpr std::size_t kRegularityWindow = 300;
/** A window is judged again after this many more intervals: each judgement sorts a window. */
inline constexpr std::size_t kRegularityStep = 25;
/**
 * Below this spread a window's intervals are a machine's. The spread is the median absolute
 * deviation of the intervals over their median: half of them lie that close to the median, so
 * a pause or a few (a machine's timer waiting on a busy PC, a forger's pauses put in to look
 * human) move it no more than as many ordinary intervals, where one pause of 3 s among a
 * hundred even keys lifts the coefficient of variation from 0 to 1.57. A person's intervals are
 * log-normal with a spread of their logarithms of 0.3 and more (0.5 is usual); the measure is
 * about two thirds of that spread, 0.2 for the steadiest typist and 0.33 for a usual one. An
 * even delay gives 0, a timer's jitter of a few ms some 0.05: 0.1 lies between, half of the
 * steadiest person's.
 */
inline constexpr double kMachineRegularity = 0.1;
/**
 * The most characters an input method commits from pinyin typed by hand: fcitx5 commits at
 * most 36 at once and ibus-libpinyin 23 (bench/input_method_commits.sh). A longer change was
 * not typed: the typing box takes up to 64 from any source, the board flags what no pinyin gives.
 */
inline constexpr std::int64_t kLongestTypedCommit = 36;
/** A hall row that arrives further than this from its finish is flagged. */
inline constexpr std::int64_t kFarArrivalSeconds = 10 * 60;
/** A log may run past the test's time by the last tick's delay; beyond this it does not fit. */
inline constexpr std::int64_t kLogTimeSlackSeconds = 10;

/** Characters of code page 936 text: one for a byte below 0x80, one for each double byte. */
std::int64_t charactersOf(std::string_view ansi);

/**
 * The flags of one log, fed its changes in order as they are replayed; it holds a window of
 * intervals and the text last removed at once, never the log.
 */
class FlagWatch
{
public:
    explicit FlagWatch(double speedLimit = kDefaultSpeedLimit);

    /** One change read from the log; `textBefore` is the text it applies to. */
    void see(const core::KeystrokeEdit& edit, std::string_view textBefore);

    const TypingFlags& flags() const { return m_flags; }

    /** Bands of the intervals' logarithms: 0 ms, then ln 1 ms to ln 10^6 ms by 25ths. */
    static constexpr int kIntervalBands = 2 + 346;
    /** The bands that hold all intervals within a tenth of a median, wherever it lies. */
    static constexpr int kBandsJudged = 7;
    /** The time of the last change seen, 0 before any. */
    std::int64_t lastMs() const { return m_lastMs; }

private:
    void seeInterval(std::int64_t ms);
    void seeEntry(std::int64_t atMs, std::int64_t characters);

    TypingFlags m_flags;
    double m_speedLimit;
    std::int64_t m_lastMs = 0;
    std::int64_t m_lastEntryMs = -1;
    bool m_lastWasResume = false;
    std::int64_t m_resumeJumpsMs = 0; ///< between a round's resume's stop and its return
    void judgeRegularity();
    void countInBand(std::int64_t ms, int change);

    // The window of key intervals, a ring.
    std::vector<std::int64_t> m_intervals;
    std::size_t m_next = 0;
    std::size_t m_sinceJudged = 0;
    // The window's intervals counted in runs of kBandsJudged bands of their logarithm, and how
    // many runs hold over half of them: only then may the window be even (typing_flags.cpp).
    // The run starting at band b is kept at b + kBandsJudged - 1, runs reaching past the first
    // and the last band with them, and one count more, read and written back as it is.
    std::array<std::uint16_t, kIntervalBands + kBandsJudged> m_runHeld{};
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

/**
 * The flags that the line's times give: the log's last change against the test's minutes and
 * its start and finish, a resume's gap, and a hall row's arrival against its finish.
 */
void flagTimes(TypingFlags& flags, std::int64_t lastMs, std::int32_t minutes,
               const std::string& startedUtc, const std::string& finishedUtc,
               const std::string& arrivedUtc);

/** The flags as a line shows them, UTF-8; empty when none is raised. */
std::string flagsText(const TypingFlags& flags);

} // namespace quarvel::board
