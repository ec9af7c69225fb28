// A key is paid by the device that holds it down when its event comes through the session; a
// commit by the presses since the change before, which must be as many as typing it takes and
// spell something.
#include "key_ledger.h"

#include "input_commit.h"

#include <algorithm>

namespace quarvel::core {

void KeyLedger::devicePressed(std::uint8_t keycode, KeyDevice device, KeyRole role)
{
    // A key held down may repeat its press: the chord it opens is counted once.
    const bool inChord = m_chordsHeld > 0;
    if (role == KeyRole::Chording && !m_chordHeld[keycode]) {
        m_chordHeld[keycode] = true;
        ++m_chordsHeld;
    }
    if (device == KeyDevice::Xtest) {
        ++m_xtestPresses;
    } else {
        ++m_presses;
        if (role == KeyRole::Erasing)
            ++m_backspaces;
        if (role == KeyRole::Composing && !inChord)
            ++m_composing;
    }
    m_heldBy[keycode] = static_cast<std::uint8_t>(1 + static_cast<unsigned>(device));
}

void KeyLedger::deviceReleased(std::uint8_t keycode)
{
    m_heldBy[keycode] = 0;
    if (m_chordHeld[keycode]) {
        m_chordHeld[keycode] = false;
        --m_chordsHeld;
    }
}

void KeyLedger::keyReached(std::uint32_t time, std::uint8_t keycode, bool synthetic)
{
    KeyStamp stamp = counts(KeySource::NoKey);
    // A key held down repeats with no press of its own: the holder pays for every repeat.
    if (synthetic)
        stamp.source = KeySource::Synthetic;
    else if (m_heldBy[keycode] == 1 + static_cast<unsigned>(KeyDevice::Keyboard))
        stamp.source = KeySource::Keyboard;
    else if (m_heldBy[keycode] == 1 + static_cast<unsigned>(KeyDevice::Xtest))
        stamp.source = KeySource::Xtest;
    if (m_count == kQueued) { // the oldest was never handled (an input method took it)
        m_first = (m_first + 1) % kQueued;
        --m_count;
    }
    m_reached[(m_first + m_count) % kQueued] = {time, keycode, stamp};
    ++m_count;
}

std::optional<KeyStamp> KeyLedger::takeStamp(std::uint32_t time, std::uint8_t keycode)
{
    for (std::size_t i = 0; i < m_count; ++i) {
        const Reached& reached = m_reached[(m_first + i) % kQueued];
        if (reached.time != time || reached.keycode != keycode)
            continue;
        // Those before it were taken by an input method or another window: they go too.
        KeyStamp stamp = reached.stamp;
        stamp.time = time;
        m_first = (m_first + i + 1) % kQueued;
        m_count -= i + 1;
        return stamp;
    }
    return std::nullopt;
}

KeyStamp KeyLedger::counts(KeySource source) const
{
    return {source, m_presses, m_backspaces, m_xtestPresses, m_composing};
}

KeyPayment KeyLedger::pay(KeySource source, const KeyStamp& counts)
{
    const auto since = [](std::uint64_t now, std::uint64_t& paid) {
        const std::uint64_t count = now > paid ? now - paid : 0;
        paid = std::max(paid, now);
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
    };
    KeyPayment payment;
    payment.source = m_devicesVisible ? source : KeySource::Unconfirmed;
    payment.presses = since(counts.presses, m_paidPresses);
    payment.backspaces = since(counts.backspaces, m_paidBackspaces);
    since(counts.xtestPresses, m_paidXtest);
    since(counts.composing, m_paidComposing);
    return payment;
}

KeySource KeyLedger::sourceOfKey(const std::optional<KeyStamp>& stamp) const
{
    if (!m_devicesVisible)
        return KeySource::Unconfirmed;
    if (stamp)
        return stamp->source;
    // A key event the session never showed: what was pressed since the change before pays.
    if (m_presses > m_paidPresses)
        return KeySource::Keyboard;
    if (m_xtestPresses > m_paidXtest)
        return KeySource::Xtest;
    return KeySource::NoKey;
}

KeyPayment KeyLedger::payForKey(const std::optional<KeyStamp>& stamp)
{
    m_commits.open = false;
    const KeySource source = sourceOfKey(stamp);
    return pay(source, stamp ? *stamp : counts(source));
}

KeyPayment KeyLedger::payForCommit(std::size_t characters)
{
    const std::uint64_t presses = m_presses - std::min(m_paidPresses, m_presses);
    const bool xtest = m_xtestPresses > m_paidXtest;
    if (presses == 0 && !xtest && m_commits.open) {
        // The same keys' next commit: they pay for both together, or for neither.
        m_commits.characters += characters;
        if (m_commits.source == KeySource::Keyboard &&
            m_commits.presses < keysNeededToCommit(m_commits.characters))
            m_commits.source = KeySource::TooFewKeys;
        return pay(m_commits.source, counts(m_commits.source));
    }
    // Pinyin, shuangpin and the shape codes all spell with letters or punctuation: a commit
    // chosen by chords, digits and Space alone was composed elsewhere.
    const bool composed = m_composing > m_paidComposing;
    KeySource source = KeySource::Keyboard;
    if (presses < keysNeededToCommit(characters) || !composed)
        source = xtest ? KeySource::Xtest : KeySource::TooFewKeys;
    m_commits = {true, source, presses, characters};
    return pay(source, counts(source));
}

KeyPayment KeyLedger::payForEdit()
{
    m_commits.open = false;
    return pay(KeySource::NoKey, counts(KeySource::NoKey));
}

} // namespace quarvel::core
