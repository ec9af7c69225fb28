// The About box's controls in pixels, on a dialog made from an empty template.
#include "about_box.h"

#include "resource_ids.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

namespace quarvel::win {
namespace {

constexpr int kClientWidth = 300;
constexpr int kClientHeight = 207;
const RECT kPanel1{8, 7, 8 + 285, 7 + 122};

/** An empty dialog: its controls are made in pixels, not in dialog units. */
struct EmptyDialog
{
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
};

} // namespace

TAboutBox::TAboutBox()
{
    m_font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"SimSun");
    alignas(DWORD) static const EmptyDialog empty{
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 100, 100}, 0, 0, 0};
    m_box = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, nullptr,
                                       &TAboutBox::dialogProc, reinterpret_cast<LPARAM>(this));
}

TAboutBox::~TAboutBox()
{
    if (IsWindow(m_box))
        DestroyWindow(m_box);
    DeleteObject(m_font);
}

void TAboutBox::createControls()
{
    SetWindowTextW(m_box, L"\u5173\u4E8EZorvan\u7CFB\u5217\u8F6F\u4EF6"); // 关于Zorvan系列软件
    RECT outer{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(m_box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(m_box, GWL_EXSTYLE)));
    SetWindowPos(m_box, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                          int width, int height, int id) {
        const HWND control = CreateWindowExW(
            0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, m_box,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        return control;
    };
    // Panel1's children, in the panel's coordinates moved by its place.
    const int left = kPanel1.left, top = kPanel1.top;
    const HWND icon =
        make(WC_STATICW, nullptr, SS_ICON | SS_REALSIZECONTROL, left + 8, top + 8, 33, 33, 0);
    SendMessageW(icon, STM_SETICON,
                 reinterpret_cast<WPARAM>(LoadIconW(instance, MAKEINTRESOURCEW(kProgramIcon))), 0);
    // The one-line labels size themselves to their text, so that a wider font cuts none of it.
    const auto line = [&](const wchar_t* text, int x, int y) {
        const HWND label = make(WC_STATICW, text, SS_LEFTNOWORDWRAP | SS_NOPREFIX, x, y, 0, 12, 0);
        const HDC dc = GetDC(label);
        const HGDIOBJ old = SelectObject(dc, m_font);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        SetWindowPos(label, nullptr, 0, 0, size.cx, std::max<LONG>(size.cy, 12),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return x + static_cast<int>(size.cx);
    };
    const int productEnd =
        line(L"Zorvan\u6253\u5B57\u6BD4\u8D5B\u8F6F\u4EF6", left + 58, top + 18); // ProductName
    // The author credit follows the product's name where a wide font pushes it on.
    line(L"\u4F5C\u8005\uFF1AQuarvel\u7EC4", std::max(left + 160, productEnd + 6),
         top + 18); // 作者：Quarvel组
    line(L"\u6280\u672F\u652F\u6301\u7535\u8BDD\uFF1A000-00000000 / 000-00000001", left + 8,
         top + 61); // 技术支持电话：…
    make(WC_STATICW, L"\u7248\u6743\u5F52Quarvel\u8F6F\u4EF6\u7EC4\u6240\u6709",
         SS_LEFT | SS_NOPREFIX, left + 8, top + 80, 156, 12, 0); // 版权归Quarvel软件组所有
    make(WC_BUTTONW, L"\u786E\u5B9A(&O)", WS_TABSTOP | BS_DEFPUSHBUTTON, 207, 172, 75, 25,
         IDOK); // 确定(&O)
}

void TAboutBox::show()
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{};
    GetWindowRect(m_box, &frame);
    SetWindowPos(
        m_box, HWND_TOP, work.left + (work.right - work.left - (frame.right - frame.left)) / 2,
        work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2, 0, 0, SWP_NOSIZE);
    ShowWindow(m_box, SW_SHOW);
    SetFocus(GetDlgItem(m_box, IDOK));
}

void TAboutBox::OKButtonClick()
{
    ShowWindow(m_box, SW_HIDE);
}

bool TAboutBox::navigate(MSG& message)
{
    return IsWindowVisible(m_box) && IsDialogMessageW(m_box, &message);
}

INT_PTR CALLBACK TAboutBox::dialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* about = reinterpret_cast<TAboutBox*>(GetWindowLongPtrW(box, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        about = reinterpret_cast<TAboutBox*>(lParam);
        SetWindowLongPtrW(box, DWLP_USER, reinterpret_cast<LONG_PTR>(about));
        about->m_box = box;
        about->createControls();
        return FALSE; // the focus is set when the box is shown
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(box, &paint);
        RECT panel = kPanel1;
        DrawEdge(dc, &panel, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT); // Panel1's bevels
        EndPaint(box, &paint);
        return TRUE;
    }
    case WM_COMMAND:
        // OK is the default button and the cancel button: Enter and Esc close as a click does.
        if (about && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            about->OKButtonClick();
            return TRUE;
        }
        break;
    case WM_CLOSE:
        if (about)
            about->OKButtonClick();
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

} // namespace quarvel::win
