// Every field is checked before it is used: a log is outside input wherever it was read from.
#include "keystroke_log_reader.h"

#include "chunked_text.h"
#include "keystroke_log.h"
#include "keystroke_log_format.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quarvel::core {
namespace {

using namespace keystroke_format;

const char* faultText(LogFault fault)
{
    switch (fault) {
    case LogFault::OverBound:
        return "longer than a keystroke log may be";
    case LogFault::Truncated:
        return "cut off";
    case LogFault::BadMagic:
        return "not a keystroke log";
    case LogFault::BadVersion:
        return "a version this program does not read";
    case LogFault::UnknownFlags:
        return "unknown flags";
    case LogFault::BadNumber:
        return "a number beyond 64 bits";
    case LogFault::NotCanonical:
        return "a field in a longer form than it has";
    case LogFault::TimeBackwards:
        return "a change earlier than the one before";
    case LogFault::TimeTooLate:
        return "a change too late";
    case LogFault::PositionBeyondText:
        return "a change beyond the text's end";
    case LogFault::RemovalBeyondText:
        return "a removal past the text's end";
    case LogFault::EmptyChange:
        return "a change that changes nothing";
    case LogFault::RefusedRemoves:
        return "a refused commit that removes text";
    case LogFault::UnknownKeySource:
        return "an unknown key source";
    case LogFault::BackspacesBeyondPresses:
        return "more Backspace presses than presses";
    }
    return "malformed";
}

} // namespace

KeystrokeLogError::KeystrokeLogError(LogFault fault, std::size_t offset)
    : std::runtime_error(std::string("keystroke log: ") + faultText(fault) + " at byte " +
                         std::to_string(offset)),
      m_fault(fault), m_offset(offset)
{
}

KeystrokeLogReader::KeystrokeLogReader(std::string_view log) : m_log(log), m_at(kHeaderSize)
{
    if (log.size() > kLongestKeystrokeLog)
        throw KeystrokeLogError(LogFault::OverBound, kLongestKeystrokeLog);
    const std::size_t magic = std::min(log.size(), sizeof kMagic);
    if (std::memcmp(log.data(), kMagic, magic) != 0)
        throw KeystrokeLogError(LogFault::BadMagic, 0);
    if (log.size() < kHeaderSize)
        throw KeystrokeLogError(LogFault::Truncated, log.size());
    m_version = static_cast<std::uint8_t>(log[sizeof kMagic]);
    if (m_version != kVersion && m_version != kVersionWithoutPayments)
        throw KeystrokeLogError(LogFault::BadVersion, sizeof kMagic);
    m_lastPayment = m_version == kVersionWithoutPayments ? KeyPayment{} : kFirstPayment;
    const auto flags = static_cast<unsigned char>(log[kFlagsAt]);
    if ((flags & ~kFlagCut) != 0)
        throw KeystrokeLogError(LogFault::UnknownFlags, kFlagsAt);
    m_cut = (flags & kFlagCut) != 0;
}

std::uint64_t KeystrokeLogReader::varint()
{
    // Most numbers of a typed log (a key's time, a cursor's move) fit in one byte.
    if (m_at < m_log.size() && static_cast<unsigned char>(m_log[m_at]) < 0x80)
        return static_cast<unsigned char>(m_log[m_at++]);
    const std::size_t start = m_at;
    std::uint64_t value = 0;
    for (std::size_t group = 0;; ++group) {
        if (m_at == m_log.size())
            throw KeystrokeLogError(LogFault::Truncated, m_at);
        const auto byte = static_cast<unsigned char>(m_log[m_at++]);
        // The tenth group holds the 64th bit alone.
        if (group == kLongestVarint - 1 && byte > 1)
            throw KeystrokeLogError(LogFault::BadNumber, start);
        value |= std::uint64_t{byte & 0x7Fu} << (7 * group);
        if ((byte & 0x80) == 0) {
            if (byte == 0 && group > 0)
                throw KeystrokeLogError(LogFault::NotCanonical, start);
            return value;
        }
    }
}

bool KeystrokeLogReader::next(KeystrokeEdit& edit)
{
    if (m_at == m_log.size())
        return false;
    const std::size_t start = m_at;
    const auto tag = static_cast<unsigned char>(m_log[m_at++]);
    edit.route = static_cast<EditRoute>(tag & kRouteBits);

    const std::size_t timeAt = m_at;
    const std::int64_t delta = unzigzag(varint());
    if (delta < 0)
        throw KeystrokeLogError(LogFault::TimeBackwards, timeAt);
    if (delta > kLatestEditMs - m_lastMs)
        throw KeystrokeLogError(LogFault::TimeTooLate, timeAt);
    edit.atMs = m_lastMs + delta;

    edit.position = m_cursor;
    if ((tag & kPositionFollows) != 0) {
        const std::size_t positionAt = m_at;
        const std::int64_t move = unzigzag(varint());
        if (move == 0)
            throw KeystrokeLogError(LogFault::NotCanonical, positionAt);
        // Both bounds are at most the log's size, far from the ends of 64 bits.
        if (move < -static_cast<std::int64_t>(m_cursor) ||
            move > static_cast<std::int64_t>(m_textSize - m_cursor))
            throw KeystrokeLogError(LogFault::PositionBeyondText, positionAt);
        edit.position = static_cast<std::size_t>(static_cast<std::int64_t>(m_cursor) + move);
    }

    edit.removed = 0;
    if ((tag & kRemovedFollows) != 0) {
        const std::size_t removedAt = m_at;
        const std::uint64_t removed = varint();
        if (removed == 0)
            throw KeystrokeLogError(LogFault::NotCanonical, removedAt);
        if (removed > m_textSize - edit.position)
            throw KeystrokeLogError(LogFault::RemovalBeyondText, removedAt);
        edit.removed = static_cast<std::size_t>(removed);
    }

    const bool withPayments = m_version != kVersionWithoutPayments;
    const std::size_t follows = withPayments ? kAddedLengthFollowsV2 : kAddedLengthFollows;
    std::uint64_t length = (withPayments ? tag & kAddedBitsV2 : tag) >> kAddedShift;
    if (length == follows) {
        const std::size_t lengthAt = m_at;
        length = varint();
        if (length < follows)
            throw KeystrokeLogError(LogFault::NotCanonical, lengthAt);
    }
    edit.payment = m_lastPayment;
    if (withPayments && (tag & kPaymentFollows) != 0)
        readPayment(edit);
    if (length > m_log.size() - m_at)
        throw KeystrokeLogError(LogFault::Truncated, m_log.size());
    edit.added = m_log.substr(m_at, static_cast<std::size_t>(length));
    m_at += static_cast<std::size_t>(length);

    if (edit.route == EditRoute::RefusedCommit && edit.removed != 0)
        throw KeystrokeLogError(LogFault::RefusedRemoves, start);
    if (edit.route != EditRoute::Resume && edit.removed == 0 && edit.added.empty())
        throw KeystrokeLogError(LogFault::EmptyChange, start);

    m_lastMs = edit.atMs;
    m_lastPayment = edit.payment;
    if (edit.changesText()) {
        m_textSize = m_textSize - edit.removed + edit.added.size();
        m_cursor = edit.position + edit.added.size();
    } else {
        m_cursor = edit.position;
    }
    return true;
}

void KeystrokeLogReader::readPayment(KeystrokeEdit& edit)
{
    const std::size_t start = m_at;
    if (m_at == m_log.size())
        throw KeystrokeLogError(LogFault::Truncated, m_at);
    const auto byte = static_cast<unsigned char>(m_log[m_at++]);
    if ((byte & kSourceBits) > kLastKeySource)
        throw KeystrokeLogError(LogFault::UnknownKeySource, start);
    KeyPayment payment;
    payment.source = static_cast<KeySource>(byte & kSourceBits);
    const auto count = [this](std::uint32_t inTag, std::uint32_t escape) -> std::uint32_t {
        if (inTag != escape)
            return inTag;
        const std::size_t countAt = m_at;
        const std::uint64_t value = varint();
        if (value < escape)
            throw KeystrokeLogError(LogFault::NotCanonical, countAt);
        if (value > UINT32_MAX)
            throw KeystrokeLogError(LogFault::BadNumber, countAt);
        return static_cast<std::uint32_t>(value);
    };
    payment.presses = count((byte >> kPressesShift) & kPressesFollow, kPressesFollow);
    payment.backspaces = count(byte >> kBackspacesShift, kBackspacesFollow);
    if (payment.backspaces > payment.presses)
        throw KeystrokeLogError(LogFault::BackspacesBeyondPresses, start);
    if (payment == m_lastPayment) // written only where it differs from the one before
        throw KeystrokeLogError(LogFault::NotCanonical, start);
    edit.payment = payment;
}

void applyEdit(AnsiString& text, const KeystrokeEdit& edit)
{
    if (!edit.changesText())
        return;
    // Typing appends: the general replace costs several times an append.
    if (edit.removed == 0 && edit.position == text.size())
        text.append(edit.added);
    else
        text.replace(edit.position, edit.removed, edit.added);
}

AnsiString replayKeystrokeLog(std::string_view log, std::size_t changes)
{
    KeystrokeLogReader reader(log);
    ChunkedText text;
    KeystrokeEdit edit;
    for (std::size_t done = 0; reader.next(edit); ++done)
        if (done < changes && edit.changesText())
            text.replace(edit.position, edit.removed, edit.added);
    return text.text();
}

} // namespace quarvel::core
