// A hidden top-level window for the boxes under test, passing on the typing box's change notices.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <cstring>
#include <functional>
#include <string>

namespace quarvel::win {

/** A parent window, hidden; `OnCommand` hears each WM_COMMAND its children send. */
class BoxWindow
{
public:
    BoxWindow()
    {
        static const bool registered = [] {
            INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
            InitCommonControlsEx(&controls);
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &BoxWindow::windowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"QuarvelBoxTest";
            return RegisterClassW(&windowClass) != 0;
        }();
        (void)registered;
        m_window = CreateWindowExW(0, L"QuarvelBoxTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~BoxWindow() { DestroyWindow(m_window); }
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;

    HWND handle() const { return m_window; }
    std::function<void(int id, int code)> OnCommand;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<BoxWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_COMMAND && self->OnCommand)
            self->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
};

/** Puts text on the Windows clipboard; false when the clipboard cannot be had. */
inline bool putOnClipboard(HWND owner, const std::wstring& text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    return true;
}

/** The Windows clipboard's text, or an empty text. */
inline std::wstring clipboardText(HWND owner)
{
    std::wstring text;
    if (!OpenClipboard(owner))
        return text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

} // namespace quarvel::win
