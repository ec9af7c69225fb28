// Every change of the typing box during a test, kept in order in a compact binary form.
#pragma once

#include "typed_change.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel::core {

/**
 * The most bytes a keystroke log may hold, header included; the reader refuses a longer one.
 *
 * A key typed into the box is a record of 4 to 5 bytes: the tag, a time difference of 2 bytes
 * (64 ms to 8 s between changes), and the 1 or 2 bytes of the character; a correction adds a
 * position and a removed count of a byte each. A 10-hour test at 300 characters a minute is
 * 180,000 characters: 0.90 MB when every Chinese character is a change of its own, 1.04 MB
 * with a correction for every ten characters, 0.72 MB for ASCII typed key by key, 0.54 MB
 * when an input method commits three characters at a time. 4 MiB leaves room for four times
 * the largest of these.
 */
inline constexpr std::size_t kLongestKeystrokeLog = std::size_t{4} << 20;

/** A refused commit's bytes kept in the log: enough to show what it was, never all of a text. */
inline constexpr std::size_t kRefusedCommitBytesKept = 1024;

/** The latest time a change may have, in milliseconds since the start: far beyond any test. */
inline constexpr std::int64_t kLatestEditMs = std::int64_t{1} << 47;

/**
 * The log of one test as it is typed: each change is encoded as it comes, so that the log is
 * always ready to be saved and keeping it costs a few bytes appended per keystroke. The text
 * starts empty at the test's start; a change that does not fit the text as the log has it is
 * fitted to it (the replay then differs from the box, which is what a verifier should see).
 * Past kLongestKeystrokeLog the log keeps no more changes and says it was cut.
 */
class KeystrokeLog
{
public:
    KeystrokeLog();

    /**
     * A saved log taken up again, to go on where it ended; throws KeystrokeLogError when the
     * bytes are no log.
     */
    static KeystrokeLog continuing(std::string_view bytes);

    /** Empties the log: a new test starts with an empty box. */
    void clear();

    /**
     * Keeps one change at `atMs` milliseconds since the start (an earlier time than the last
     * change's counts as the same). A refused commit changes nothing of the text, and only its
     * first kRefusedCommitBytesKept bytes are kept. Its payment is kept too, but in a log of
     * version 1 taken up again.
     */
    void record(std::int64_t atMs, const TypedChange& change);

    /** The encoded log: a header and every change so far. */
    const std::string& bytes() const { return m_bytes; }
    /** True when the bound cut changes off. */
    bool cut() const;
    /** The length of the text the changes so far give. */
    std::size_t textSize() const { return m_textSize; }
    /** The time of the last change, 0 before any. */
    std::int64_t lastMs() const { return m_lastMs; }

private:
    std::string m_bytes;
    std::int64_t m_lastMs = 0;
    std::size_t m_cursor = 0; ///< where the previous change's added bytes ended
    std::size_t m_textSize = 0;
    /** 1 for a log of an earlier version taken up again: it goes on in its own form. */
    std::uint8_t m_version;
    KeyPayment m_lastPayment;
};

} // namespace quarvel::core
