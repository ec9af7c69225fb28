// What a keystroke log shows that no person types: the flags shown beside a line's verdict.
#pragma once

#include "line_verdict.h"

#include "core/keystroke_log_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::board {

/**
 * The organiser's default limit of a sustained speed, in characters a minute: above the fastest
 * typing on record. Sean Wrona's 256 words a minute, the highest measured, is 1,280 characters
 * at the five characters a word counts; Stella Pajunas held 216 words a minute for a minute.
 */
inline constexpr double kDefaultSpeedLimit = 1300;
/** A sustained speed is held over at least this many characters (some 10 s at the limit). */
inline constexpr std::int64_t kSustainedCharacters = 200;
/** The key intervals judged together: a window of this many, slid along the log. */
inline constexpr std::size_t kRegularityWindow = 300;
/**
 * Below this coefficient of variation (standard deviation over mean) the intervals of a window
 * are a machine's: a person's vary far more (well above 0.3 in keystroke-dynamics studies,
 * their intervals log-normal and heavy-tailed), a program typing at an even delay near 0.
 */
inline constexpr double kMachineRegularity = 0.15;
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
    /** The time of the last change seen, 0 before any. */
    std::int64_t lastMs() const { return m_lastMs; }

private:
    void seeInterval(std::int64_t ms);
    void seeEntry(std::int64_t atMs, std::int64_t characters);

    TypingFlags m_flags;
    double m_speedLimit;
    std::int64_t m_lastMs = 0;
    std::int64_t m_lastEntryMs = -1;
    // The window of key intervals, a ring, and its exact sums.
    std::vector<std::int64_t> m_intervals;
    std::size_t m_next = 0;
    std::int64_t m_sum = 0;
    std::int64_t m_sumOfSquares = 0;
    double m_lowestSquared = -1; ///< the lowest squared coefficient of variation so far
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
