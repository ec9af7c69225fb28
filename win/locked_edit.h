// Edit1 and MaskEdit1 locked during a test for every route in, not for keys alone.
#pragma once

#include <windows.h>

namespace quarvel::win {

/**
 * Guards a one-line edit: while it is locked it is read-only, no input method sees it, nothing
 * is pasted, dropped or cut into or out of it, and nothing is copied out of it.
 */
class LockedEdit
{
public:
    explicit LockedEdit(HWND edit);
    LockedEdit(const LockedEdit&) = delete;
    LockedEdit& operator=(const LockedEdit&) = delete;

    void setLocked(bool locked);
    bool locked() const { return m_locked; }

private:
    static LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);

    HWND m_edit;
    bool m_locked = false;
};

} // namespace quarvel::win
