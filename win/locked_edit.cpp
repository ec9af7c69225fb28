// The edit's own read-only state refuses keys; the rest of the routes are shut here.
#include "locked_edit.h"

#include <commctrl.h>
#include <imm.h>

namespace quarvel::win {

LockedEdit::LockedEdit(HWND edit) : m_edit(edit)
{
    SetWindowSubclass(m_edit, &LockedEdit::editProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void LockedEdit::setLocked(bool locked)
{
    m_locked = locked;
    SendMessageW(m_edit, EM_SETREADONLY, locked ? TRUE : FALSE, 0);
    if (locked) {
        if (const HIMC context = ImmGetContext(m_edit)) {
            ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
            ImmReleaseContext(m_edit, context);
        }
        ImmAssociateContextEx(m_edit, nullptr, 0);
    } else {
        ImmAssociateContextEx(m_edit, nullptr, IACE_DEFAULT);
    }
}

void LockedEdit::setText(const wchar_t* text)
{
    m_ownText = true;
    SetWindowTextW(m_edit, text);
    m_ownText = false;
}

LRESULT CALLBACK LockedEdit::editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR /*id*/, DWORD_PTR self)
{
    const auto* guard = reinterpret_cast<const LockedEdit*>(self);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, &LockedEdit::editProc, 1);
    } else if (guard->m_locked) {
        switch (message) {
        case WM_PASTE:
        case WM_CUT:
        case WM_COPY:
        case WM_CLEAR:
        case WM_UNDO:
        case EM_UNDO:
        case WM_CHAR:
        case WM_IME_CHAR:
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_CONTEXTMENU:
        case WM_DROPFILES:
        case WM_MOUSEWHEEL:
            return 0;
        // The up-down arrows step on these keys in their buddy, and write the step in.
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT)
                return 0;
            break;
        case WM_SETTEXT:
        case EM_REPLACESEL:
            if (!guard->m_ownText)
                return message == WM_SETTEXT ? FALSE : 0;
            break;
        default:
            break;
        }
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace quarvel::win
