// What a test's keys give: the figures Chinese typists compare beside speed and accuracy.
#pragma once

#include "ansi_text.h"
#include "keystroke_log_reader.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarvel::core {

/**
 * The figures of a test's key presses, from its keystroke log; each is none where the log does
 * not tell it (no log, a log of before key payments, a window that could not see the keys).
 */
struct KeyFigures
{
    std::optional<double> keysASecond;       ///< 击键: a keyboard's key presses a second
    std::optional<double> keysACharacter;    ///< 码长: key presses per character typed
    std::optional<std::int64_t> corrections; ///< 回改: characters taken back
    std::optional<std::int64_t> backspaces;  ///< 退格: Backspace and Delete presses
    std::optional<double> keyAccuracy; ///< 键准: share of the presses not taken back, 0 to 1

    bool operator==(const KeyFigures&) const = default;
};

/**
 * The key figures counted change by change as a log is replayed, beside whatever else the
 * replay does: each change is seen before it is applied to the text.
 *
 * A change's presses pay for the characters it adds, less its Backspace/Delete presses and the
 * presses each of those took back (in an input method's composition, where the box never saw
 * them); a character removed later takes its presses back with it. 键准 is what the text kept
 * of the presses at the end.
 */
class KeyCount
{
public:
    void see(const KeystrokeEdit& edit, const AnsiString& text);
    /** Forgets every change seen, for the next log's, keeping the memory it had grown. */
    void restart();
    /** The figures once the last change is seen, `text` what the changes give. */
    KeyFigures figures(std::int32_t minutes, const AnsiString& text) const;

private:
    bool m_known = false; ///< some change was paid by keys the window saw
    std::uint64_t m_presses = 0;
    std::uint64_t m_backspaces = 0;
    std::int64_t m_corrections = 0;
    /** The presses each byte of the text holds: a character's shared among its bytes. */
    std::vector<double> m_paid;
};

/** The key figures of the log of a test of `minutes`; none for a log that does not read. */
KeyFigures keyFiguresOf(std::string_view keystrokeLog, std::int32_t minutes);

} // namespace quarvel::core
