// A key is paid by the device that holds it down when its event comes through the session; a
// commit by the presses since the change before, which must be as many as typing it takes.
#include "key_ledger.h"

#include "input_commit.h"

#include <algorithm>

namespace quarvel::core {

void KeyLedger::devicePressed(std::uint8_t keycode, KeyDevice device, bool erases)
{
    if (device == KeyDevice::Xtest) {
        ++m_xtestPresses;
    } else {
        ++m_presses;
        if (erases)
            ++m_backspaces;
    }
    m_heldBy[keycode] = static_cast<std::uint8_t>(1 + static_cast<unsigned>(device));
}

void KeyLedger::deviceReleased(std::uint8_t keycode)
{
    m_heldBy[keycode] = 0;
}

void KeyLedger::keyReached(std::uint32_t time, std::uint8_t keycode, bool synthetic)
{
    KeyStamp stamp{KeySource::NoKey, m_presses, m_backspaces, m_xtestPresses};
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

KeyPayment KeyLedger::pay(KeySource source, std::uint64_t presses, std::uint64_t backspaces,
                          std::uint64_t xtestPresses)
{
    const auto since = [](std::uint64_t now, std::uint64_t& paid) {
        const std::uint64_t count = now > paid ? now - paid : 0;
        paid = std::max(paid, now);
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
    };
    KeyPayment payment;
    payment.source = m_devicesVisible ? source : KeySource::Unconfirmed;
    payment.presses = since(presses, m_paidPresses);
    payment.backspaces = since(backspaces, m_paidBackspaces);
    since(xtestPresses, m_paidXtest);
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
    const KeySource source = sourceOfKey(stamp);
    if (stamp)
        return pay(source, stamp->presses, stamp->backspaces, stamp->xtestPresses);
    return pay(source, m_presses, m_backspaces, m_xtestPresses);
}

KeyPayment KeyLedger::payForCommit(std::size_t characters)
{
    KeySource source = KeySource::Keyboard;
    if (m_presses - std::min(m_paidPresses, m_presses) < keysNeededToCommit(characters))
        source = m_xtestPresses > m_paidXtest ? KeySource::Xtest : KeySource::TooFewKeys;
    return pay(source, m_presses, m_backspaces, m_xtestPresses);
}

KeyPayment KeyLedger::payForEdit()
{
    return pay(KeySource::NoKey, m_presses, m_backspaces, m_xtestPresses);
}

} // namespace quarvel::core
