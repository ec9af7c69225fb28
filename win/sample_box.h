// RichEdit1, the sample box: a read-only rich edit whose text never leaves it.
#pragma once

#include "core/ansi_text.h"
#include "core/rich_text.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quarvel::win {

/**
 * The sample box over its rich edit control. Keys that produce a character pass through
 * OnKeyPress and never reach the box; nothing of the box is copied, cut or dragged out, and
 * no input method opens over it.
 */
class SampleBox
{
public:
    /** Creates the box as a child of `parent`. */
    SampleBox(HWND parent, int id);
    SampleBox(const SampleBox&) = delete;
    SampleBox& operator=(const SampleBox&) = delete;

    HWND handle() const { return m_box; }

    /** The key guard; the character may be changed, and an EAbort keeps it out of the box. */
    std::function<void(char& key)> OnKeyPress;

    /** The whole text in code page 936, paragraphs separated by CR LF. */
    const core::AnsiString& text() const { return m_text; }
    /** How many first bytes are as they were at the previous call. */
    std::size_t takeUnchanged();

    void load(const core::RichText& content);
    /** The first `redBytes` bytes red, the rest black; the end of the red part scrolled into view.
     */
    void colourPrefix(std::size_t redBytes);
    void setFontPoints(int points);

private:
    static LRESULT CALLBACK boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    /** Runs the key guard for one character; true when the character may reach the box. */
    void guardKey(WPARAM character);
    void readBack();
    /** The box's character position at which the byte's character starts (or the text's end). */
    long positionOfByte(std::size_t byte) const;
    void colourRange(long from, long to, COLORREF colour);

    HWND m_box = nullptr;
    core::AnsiString m_text;
    /** The byte at which the character at each position starts; both halves of a pair share it. */
    std::vector<std::uint32_t> m_byteOfPosition;
    std::size_t m_unchanged = 0;
    int m_points = -1; ///< -1: a loaded sample shows its own sizes until a size is set
    bool m_coloursReplaced = false;
    long m_redEnd = 0;
};

} // namespace quarvel::win
