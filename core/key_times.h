// When the keys of a test were pressed, on the test's own clock.
#pragma once

#include <cstdint>
#include <optional>

namespace quarvel::core {

/**
 * A key held back longer than this before the window handles it counts as handled when it
 * was pressed: the server's clock went round (every 49.7 days) or another clock took its place.
 */
inline constexpr std::int64_t kLongestKeyHold = 2000;

/**
 * The moments of a test's keys by the time the server gave each key event. A busy machine hands
 * the window its keys late and several at once; the moment the window handles them would show
 * a burst of keys nobody typed, or an even hand as uneven. The server's clock and the test's
 * differ by a constant beside the wait: the least difference seen is taken as that constant,
 * so that a key is put at its press (at most when it was handled) and the intervals between
 * keys are the server's.
 */
class KeyTimes
{
public:
    /** Forgets the keys so far: a test starts, or is taken up again on a clock of its own. */
    void restart() { m_lag.reset(); }

    /**
     * The time on the test's clock of a change the window handles at `handledMs`, made by the
     * key the server stamped `keyTime` (milliseconds of its own clock); the handling's time
     * for a change no key of the session made.
     */
    std::int64_t at(std::int64_t handledMs, std::optional<std::uint32_t> keyTime);

private:
    std::optional<std::int64_t> m_lag; ///< the least of the test's time less the server's
};

} // namespace quarvel::core
