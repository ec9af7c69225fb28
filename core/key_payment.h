// What paid for a change of the typing box: the key presses of a keyboard since the change before.
#pragma once

#include <cstdint>

namespace quarvel::core {

/** Where the keys behind a change came from; three bits of the keystroke log's payment. */
enum class KeySource : std::uint8_t
{
    Keyboard = 0,    ///< a keyboard device's keys: a key for a key, enough keys for a commit
    Xtest = 1,       ///< keys a program pressed through the X server's XTEST devices
    Synthetic = 2,   ///< a key event a program sent to the window itself (send_event)
    TooFewKeys = 3,  ///< a commit with far fewer key presses than an input method needs for it
    NoKey = 4,       ///< no key at all: an accessibility client's or another program's edit
    Unconfirmed = 5, ///< the window cannot see the devices (Wayland): neither paid nor unpaid
    NotRecorded = 6, ///< nothing known of the keys: a resume, or a box that does not listen
};

/** The last KeySource a log may hold. */
inline constexpr std::uint8_t kLastKeySource = static_cast<std::uint8_t>(KeySource::NotRecorded);

/** Whether a change from this source is one no keyboard paid for. */
constexpr bool unpaid(KeySource source)
{
    return source == KeySource::Xtest || source == KeySource::Synthetic ||
           source == KeySource::TooFewKeys || source == KeySource::NoKey;
}

/** A change's keys: where they came from, and the keyboard's presses since the change before. */
struct KeyPayment
{
    KeySource source = KeySource::NotRecorded;
    std::uint32_t presses = 0;    ///< a keyboard's key presses since the change before
    std::uint32_t backspaces = 0; ///< of them, Backspace or Delete

    friend bool operator==(const KeyPayment&, const KeyPayment&) = default;
};

} // namespace quarvel::core
