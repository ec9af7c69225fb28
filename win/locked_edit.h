// Edit1 and MaskEdit1 locked during a test for every route in, not for keys alone.
#pragma once

#include <windows.h>

namespace quarvel::win {

/**
 * Guards a one-line edit: while it is locked it is read-only, no input method sees it, nothing
 * is pasted, dropped or cut into or out of it, nothing is copied out of it, no arrow key or
 * wheel steps the up-down arrows bound to it, and no text is set into it (by the arrows, or by
 * another program) but the window's own through setText.
 */
class LockedEdit
{
public:
    explicit LockedEdit(HWND edit);
    LockedEdit(const LockedEdit&) = delete;
    LockedEdit& operator=(const LockedEdit&) = delete;

    void setLocked(bool locked);
    bool locked() const { return m_locked; }
    /** The window's own text for the box, locked or not. */
    void setText(const wchar_t* text);

private:
    static LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);

    HWND m_edit;
    bool m_locked = false;
    bool m_ownText = false; ///< setText is writing
};

} // namespace quarvel::win
