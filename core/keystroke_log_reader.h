// The strict reading of a keystroke log, which comes from files and a server like any input.
#pragma once

#include "typed_change.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace quarvel::core {

/** Why bytes are not a keystroke log. */
enum class LogFault
{
    OverBound,               ///< longer than kLongestKeystrokeLog
    Truncated,               ///< a header, a number or the added bytes run past the end
    BadMagic,                ///< not a keystroke log at all
    BadVersion,              ///< a version this program does not read
    UnknownFlags,            ///< header flags this version does not have
    BadNumber,               ///< a varint longer than ten bytes or beyond 64 bits
    NotCanonical,            ///< a number or a field written in a longer form than it has
    TimeBackwards,           ///< a change earlier than the one before it
    TimeTooLate,             ///< a time beyond kLatestEditMs
    PositionBeyondText,      ///< a change starting after the text's end
    RemovalBeyondText,       ///< a change removing bytes past the text's end
    EmptyChange,             ///< a key or a commit that changes nothing
    RefusedRemoves,          ///< a refused commit that removes bytes, though it changed nothing
    UnknownKeySource,        ///< a payment from a source this version does not have
    BackspacesBeyondPresses, ///< more Backspace/Delete presses than presses
};

/** Bytes refused as a keystroke log: the fault, and the byte of the log where it was found. */
class KeystrokeLogError : public std::runtime_error
{
public:
    KeystrokeLogError(LogFault fault, std::size_t offset);
    LogFault fault() const { return m_fault; }
    std::size_t offset() const { return m_offset; }

private:
    LogFault m_fault;
    std::size_t m_offset;
};

/** One change as read, its added bytes a view into the log. */
struct KeystrokeEdit
{
    std::int64_t atMs = 0;
    std::size_t position = 0;
    std::size_t removed = 0;
    std::string_view added;
    EditRoute route = EditRoute::Key;
    /** What paid for it; nothing recorded in a log of version 1. */
    KeyPayment payment = {};
    /** Whether it changed the box's text: all but a refused commit did. */
    bool changesText() const { return route != EditRoute::RefusedCommit; }
};

/**
 * Reads a log change by change, checking each against the text the changes before it give:
 * it never reads past the end, holds nothing but a few numbers, and throws KeystrokeLogError
 * at the first thing that is not a log this program writes.
 */
class KeystrokeLogReader
{
public:
    /** Checks the size and the header. */
    explicit KeystrokeLogReader(std::string_view log);

    /** Reads the next change into `edit`; false at the end of the log. */
    bool next(KeystrokeEdit& edit);

    /** The writer cut changes off at the bound: the log ends before the test did. */
    bool cut() const { return m_cut; }
    /** The length of the text the changes read so far give. */
    std::size_t textSize() const { return m_textSize; }
    /** The log's version: 1 holds no payments. */
    std::uint8_t version() const { return m_version; }

private:
    void readPayment(KeystrokeEdit& edit);

    std::uint64_t varint();

    std::string_view m_log;
    std::size_t m_at;
    bool m_cut = false;
    std::int64_t m_lastMs = 0;
    std::size_t m_cursor = 0;
    std::size_t m_textSize = 0;
    std::uint8_t m_version = 0;
    KeyPayment m_lastPayment;
};

/**
 * The text the typing box held after the first `changes` changes of the log (after all of
 * them by default), to be scored as the box's text is; throws KeystrokeLogError for a log that
 * is malformed anywhere, also after those changes.
 */
AnsiString replayKeystrokeLog(std::string_view log, std::size_t changes = SIZE_MAX);

/** The text after applying one change read from a log to the text before it. */
void applyEdit(AnsiString& text, const KeystrokeEdit& edit);

} // namespace quarvel::core
