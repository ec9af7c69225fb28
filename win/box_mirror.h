// A rich edit box's text in code page 936, kept up to date change by change.
#pragma once

#include "core/ansi_text.h"
#include "core/typed_change.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::win {

/**
 * The box's text as richBoxText gives it, in code page 936 with CR LF line ends. A change is
 * read back around the caret, where a key, a deletion or a commit leaves it, and only what it
 * added is converted, so that a keystroke costs the same at any length typed; a change that
 * cannot be placed there (a whole text set, a paste) reads the whole text again.
 */
class BoxMirror
{
public:
    /** The box changed: its text read again, as little of it as the change needs. */
    void update(HWND box);

    const core::AnsiString& text() const { return m_text; }
    /**
     * How many of the first bytes are as they were at the previous call: the text's size when
     * nothing changed. Every call starts a new count.
     */
    std::size_t takeUnchanged();
    /** The change since the previous call, in bytes, the smallest that one change needs. */
    core::TypedChange takeChange();

private:
    /** Reads the whole text again. */
    void rebuild(HWND box);
    /**
     * Units [from, to) of the mirror replaced by `added`: the text, the bytes of each unit and
     * the change since the last take follow.
     */
    void replace(std::size_t from, std::size_t to, const std::wstring& added);

    std::wstring m_wide;     ///< the box's text as last read
    core::AnsiString m_text; ///< that text in code page 936
    /** The byte at which each unit's character starts; one more at the end, the text's size. */
    std::vector<std::uint32_t> m_byteOf{0};
    bool m_positionsKnown = true; ///< m_byteOf holds them
    std::size_t m_unchanged = 0;
    // Since the last takeChange: the bytes before the first change and after the last are the
    // text of then, whose size that was; the bytes one change alone took out.
    std::size_t m_changeFrom = SIZE_MAX;
    std::size_t m_changeTail = SIZE_MAX;
    std::size_t m_sizeAtTake = 0;
    int m_changes = 0;
    core::AnsiString m_removedOnce;
};

} // namespace quarvel::win
