// The keys of the X session as the typing box pays for its changes with them.
#pragma once

#include "key_payment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarvel::core {

/** The kind of device a key press came from. */
enum class KeyDevice : std::uint8_t
{
    Keyboard, ///< a keyboard as the server sees it: a person's hands
    Xtest,    ///< an XTEST device: a program pressing keys through the server
};

/** What a key is to an input method, as the keyboard's map names it. */
enum class KeyRole : std::uint8_t
{
    Composing, ///< a letter or a punctuation mark: what an input method composes text of
    Erasing,   ///< Backspace or Delete
    Selecting, ///< a digit: picks a listed candidate, composes nothing
    Chording,  ///< Ctrl, Alt or Super: a key pressed while one is held is a hot key
    Other,     ///< Space, Return, Shift, the arrows and the like: composes nothing
};

/** The source of one key event that reached the window, and the presses counted by then. */
struct KeyStamp
{
    KeySource source = KeySource::NoKey;
    std::uint64_t presses = 0;    ///< every keyboard press so far, this key's own included
    std::uint64_t backspaces = 0; ///< of them, Backspace or Delete
    std::uint64_t xtestPresses = 0;
    std::uint64_t composing = 0; ///< of the keyboard's presses, those that compose
    std::uint32_t time = 0;      ///< the server's time of the key event, in milliseconds
};

/**
 * Every key press of the session in the order the server sent them (a device's press comes
 * before the window's key event it makes), and each change of the typing box paid from them:
 * a key by its own press, a commit by the presses since the change before it, which must hold
 * at least one composing key (a clipboard history's pick or a hot key's phrase is chosen by
 * chords, digits and Space alone). Holds a few counters and a short queue, whatever the length
 * of a test.
 */
class KeyLedger
{
public:
    /** `devicesVisible` false: the window cannot tell a keyboard's keys (Wayland, no XInput 2). */
    explicit KeyLedger(bool devicesVisible = true) : m_devicesVisible(devicesVisible) {}

    bool devicesVisible() const { return m_devicesVisible; }

    /** A device pressed the key `keycode`, which plays `role`. */
    void devicePressed(std::uint8_t keycode, KeyDevice device, KeyRole role);
    void deviceReleased(std::uint8_t keycode);
    /**
     * A key event of `keycode` at server time `time` came to the window; `synthetic`: a program
     * sent it to the window itself. Its source is the device holding the key down.
     */
    void keyReached(std::uint32_t time, std::uint8_t keycode, bool synthetic);
    /**
     * The stamp of the key event with this time and code, as the window handles it (a little
     * after keyReached); none where no such event came through the session.
     */
    std::optional<KeyStamp> takeStamp(std::uint32_t time, std::uint8_t keycode);

    /** Where the key of a key event came from, by its stamp where it had one; pays nothing. */
    KeySource sourceOfKey(const std::optional<KeyStamp>& stamp) const;
    /** Pays the change a key event makes, by its stamp where it had one. */
    KeyPayment payForKey(const std::optional<KeyStamp>& stamp);
    /** Pays an input method's commit of `characters` characters from the presses since. */
    KeyPayment payForCommit(std::size_t characters);
    /** Pays a change that neither a key nor a commit made: nothing paid for it. */
    KeyPayment payForEdit();

private:
    KeyPayment pay(KeySource source, const KeyStamp& counts);
    KeyStamp counts(KeySource source) const;

    bool m_devicesVisible;
    // Counted since the start, and as far as the changes so far have taken them.
    std::uint64_t m_presses = 0;
    std::uint64_t m_backspaces = 0;
    std::uint64_t m_xtestPresses = 0;
    std::uint64_t m_paidPresses = 0;
    std::uint64_t m_paidBackspaces = 0;
    std::uint64_t m_paidXtest = 0;
    std::uint64_t m_composing = 0; ///< the keyboard's composing presses, outside chords
    std::uint64_t m_paidComposing = 0;
    /** Which device holds each key down: 0 none, else 1 + KeyDevice. */
    std::array<std::uint8_t, 256> m_heldBy{};
    /** The chording keys held down (by any device: the server's modifiers are shared). */
    std::array<bool, 256> m_chordHeld{};
    std::size_t m_chordsHeld = 0;

    /**
     * The commits paid by the same presses: a key that ends a word with a mark commits the
     * word and then the mark, the second with no press of its own.
     */
    struct CommitGroup
    {
        bool open = false;
        KeySource source = KeySource::NoKey;
        std::uint64_t presses = 0;
        std::size_t characters = 0;
    };
    CommitGroup m_commits;

    struct Reached
    {
        std::uint32_t time;
        std::uint8_t keycode;
        KeyStamp stamp;
    };
    /** The key events that reached the window and are not yet handled, oldest first. */
    static constexpr std::size_t kQueued = 64;
    std::array<Reached, kQueued> m_reached{};
    std::size_t m_first = 0;
    std::size_t m_count = 0;
};

} // namespace quarvel::core
