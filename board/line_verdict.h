// What the board found when it replayed a line's keystroke log: its verdict and its flags.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel::board {

/** Whether the replay of a line's log gives the numbers the line records. */
enum class VerdictKind : std::uint8_t
{
    Unverifiable, ///< 无法核对: no log, the sample unknown, or a log that does not read
    Verified,     ///< 已核对: the replay gives the recorded numbers
    Mismatch      ///< 与记录不符: it does not; the line ranks by the replay's figures
};

/** Why a line could not be checked. */
enum class UncheckedReason : std::uint8_t
{
    NotChecked,    ///< the line has not been through the check (a line made by hand in a test)
    ResultsFile,   ///< a Note.ini line: the results file keeps no log
    NoLog,         ///< a history or hall row without a log: an older version, or made by hand
    NoSample,      ///< the test ran on no sample file (the box kept its text)
    UnknownSample, ///< no sample at hand has the test's digest
    BadLog,        ///< the log is no keystroke log this program writes
    CutLog,        ///< the log was cut at its bound: it ends before the test did
    /** The organiser named the samples, and the test's is none of them (the PC's own file). */
    NotOrganisersSample
};

/** Whether a round's final result goes on from what its seat streamed while it ran. */
enum class ProgressAgreement : std::uint8_t
{
    NotChecked,  ///< no round, or nothing streamed
    Agrees,      ///< the streamed log is the start of the final one, its counts its replay's
    LogDiffers,  ///< the streamed log is no start of the final log, entry by entry
    CountsDiffer ///< the streamed counts are not what the streamed log replays to
};

/** Whether the hall's server watched a line's test as it was typed. */
enum class LiveWitness : std::uint8_t
{
    NoHall,    ///< not a hall's line: the question does not arise
    Witnessed, ///< 比赛服务器实时见证: its text grew on the server's clock as its log says
    ResultOnly ///< the server received the result only: no live record, or one that does not hold
};

/**
 * What the log shows that no person types, beside the verdict; a flag never changes a score.
 * Kept as numbers, a few bytes a line: the text is made when a line is shown.
 */
struct TypingFlags
{
    /** The most characters one change added at once, where more than pinyin commits. */
    std::int32_t longestInsert = 0;
    /** Commits the typing box refused as too long to be typing, as the log holds them. */
    std::int32_t refusedCommits = 0;
    /** Changes that added more than kLongestTypedCommit characters at once. */
    std::int32_t longInserts = 0;
    /**
     * The lowest spread of the key intervals over a window (their median absolute deviation
     * over their median), of the first window and of those that might be even; < 0: none.
     */
    float mostRegular = -1;
    bool machineRegular = false;
    /** The fastest sustained stretch's characters a minute, where above the limit; else 0. */
    float fastestRate = 0;
    std::int32_t resumes = 0;
    /**
     * Seconds the test stood still between its start and finish (wall clock − test time; for a
     * round's test, which gains no time by it, as its log's resume says).
     */
    std::int32_t resumeGapSeconds = 0;
    /** Seconds by which the log's last change lies beyond the test's time; 0: it fits. */
    std::int32_t beyondTestSeconds = 0;
    /**
     * Seconds by which a resumed test's start to finish falls short of its minutes: a pause
     * only adds to them, so its journal's time left was raised while the program was down.
     */
    std::int32_t resumeShortSeconds = 0;
    /** Another test of another name or id has the very same keystroke log: one is a copy. */
    bool copiedLog = false;
    /** Minutes between the finish and the hall's arrival, where far apart; 0: near. */
    std::int32_t arrivalMinutes = 0;
    /** Changes of the typing box no keyboard's keys paid for, refused or scored. */
    std::int32_t nonKeyboard = 0;
    /** The test ran where the window could not see the keyboards (Wayland). */
    bool keysUnconfirmed = false;
    /** A round's result against its seat's last streamed progress. */
    ProgressAgreement progress = ProgressAgreement::NotChecked;
    /** Whether the hall's server watched the test typed (not a flag: nothing is wrong without). */
    LiveWitness witness = LiveWitness::NoHall;
    /**
     * A Note.ini line whose PC's history, read beside it, holds no test with its figures: the
     * program writes every test to both, so the line was written by hand.
     */
    bool missingFromHistory = false;
};

/** A line's verdict and flags, set as the line is made, when its log is at hand. */
struct LineVerdict
{
    VerdictKind kind = VerdictKind::Unverifiable;
    UncheckedReason reason = UncheckedReason::NotChecked;
    /** With BadLog: the decoder's fault and where; with Mismatch: which numbers, UTF-8. */
    std::string detail;
    TypingFlags flags;
};

} // namespace quarvel::board
