// Each change is encoded the moment it comes: a log is always whole, ready to be saved.
#include "keystroke_log.h"

#include "keystroke_log_format.h"
#include "keystroke_log_reader.h"

#include <algorithm>

namespace quarvel::core {

using namespace keystroke_format;

KeystrokeLog::KeystrokeLog()
{
    clear();
}

void KeystrokeLog::clear()
{
    m_bytes.assign(kMagic, sizeof kMagic);
    m_version = kVersion;
    m_bytes.push_back(static_cast<char>(m_version));
    m_bytes.push_back(0);
    m_lastPayment = kFirstPayment;
    m_lastMs = 0;
    m_cursor = 0;
    m_textSize = 0;
}

KeystrokeLog KeystrokeLog::continuing(std::string_view bytes)
{
    KeystrokeLogReader reader(bytes);
    KeystrokeLog log;
    KeystrokeEdit edit;
    while (reader.next(edit)) {
        log.m_lastMs = edit.atMs;
        log.m_cursor = edit.position + (edit.changesText() ? edit.added.size() : 0);
        log.m_lastPayment = edit.payment;
    }
    log.m_version = reader.version();
    if (log.m_version == kVersionWithoutPayments)
        log.m_lastPayment = KeyPayment{};
    log.m_bytes.assign(bytes);
    log.m_textSize = reader.textSize();
    return log;
}

bool KeystrokeLog::cut() const
{
    return (static_cast<unsigned char>(m_bytes[kFlagsAt]) & kFlagCut) != 0;
}

void KeystrokeLog::record(std::int64_t atMs, const TypedChange& change)
{
    if (cut())
        return;
    const bool applied = change.route != EditRoute::RefusedCommit;
    const std::size_t position = std::min(change.position, m_textSize);
    const std::size_t removed = applied ? std::min(change.removed, m_textSize - position) : 0;
    std::string_view added = change.added;
    if (!applied)
        added = added.substr(0, kRefusedCommitBytesKept);
    // What changes nothing is no change, but a resume is kept for the moment it marks.
    if (change.route != EditRoute::Resume && removed == 0 && added.empty())
        return;
    const std::int64_t at = std::clamp(atMs, m_lastMs, kLatestEditMs);

    const std::size_t before = m_bytes.size();
    KeyPayment payment = change.payment;
    payment.backspaces = std::min(payment.backspaces, payment.presses);
    const bool paid = m_version == kVersionWithoutPayments || payment == m_lastPayment;
    const std::size_t follows =
        m_version == kVersionWithoutPayments ? kAddedLengthFollows : kAddedLengthFollowsV2;
    const std::size_t length = std::min(added.size(), follows);
    m_bytes.push_back(static_cast<char>(static_cast<unsigned>(change.route) |
                                        (position != m_cursor ? kPositionFollows : 0) |
                                        (removed != 0 ? kRemovedFollows : 0) |
                                        (length << kAddedShift) | (paid ? 0 : kPaymentFollows)));
    appendVarint(m_bytes, zigzag(at - m_lastMs));
    if (position != m_cursor)
        appendVarint(m_bytes, zigzag(static_cast<std::int64_t>(position) -
                                     static_cast<std::int64_t>(m_cursor)));
    if (removed != 0)
        appendVarint(m_bytes, removed);
    if (length == follows)
        appendVarint(m_bytes, added.size());
    if (!paid) {
        const std::uint32_t presses = std::min(payment.presses, kPressesFollow);
        const std::uint32_t backspaces = std::min(payment.backspaces, kBackspacesFollow);
        m_bytes.push_back(static_cast<char>(static_cast<unsigned>(payment.source) |
                                            (presses << kPressesShift) |
                                            (backspaces << kBackspacesShift)));
        if (presses == kPressesFollow)
            appendVarint(m_bytes, payment.presses);
        if (backspaces == kBackspacesFollow)
            appendVarint(m_bytes, payment.backspaces);
    }
    m_bytes.append(added);
    if (m_bytes.size() > kLongestKeystrokeLog) {
        // The bound is the reader's: the log stops here and says so.
        m_bytes.resize(before);
        m_bytes[kFlagsAt] = static_cast<char>(m_bytes[kFlagsAt] | kFlagCut);
        return;
    }
    m_lastMs = at;
    if (m_version != kVersionWithoutPayments)
        m_lastPayment = payment;
    m_cursor = position + (applied ? added.size() : 0);
    if (applied)
        m_textSize = m_textSize - removed + added.size();
}

} // namespace quarvel::core
