// Msftedit's rich edit control, set up the same way for the sample box and the typing box.
#include "rich_box.h"

#include <imm.h>
#include <ole2.h>
#include <richedit.h>

namespace quarvel::win {
namespace {

/** The font system's size when a size of 0 points is asked for. */
constexpr int kDefaultPoints = 9;

CHARFORMAT2W songtiFormat(int points)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_CHARSET | CFM_SIZE | CFM_COLOR;
    format.bCharSet = GB2312_CHARSET;
    format.yHeight = points * 20; // twips
    format.crTextColor = GetSysColor(COLOR_WINDOWTEXT);
    wcscpy_s(format.szFaceName, L"SimSun");
    return format;
}

} // namespace

HWND createRichBox(HWND parent, int id, bool plainText)
{
    static const HMODULE msftedit = LoadLibraryW(L"Msftedit.dll");
    (void)msftedit;
    const HWND box = CreateWindowExW(
        WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 0, 0, 10, 10, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!box)
        return nullptr;
    // The program never initialises OLE, so the box registers no drop target; were one
    // registered all the same, it goes here.
    RevokeDragDrop(box);
    if (plainText)
        SendMessageW(box, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(box, EM_SETTARGETDEVICE, 0, 0); // wrap at the box's width
    SendMessageW(box, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    CHARFORMAT2W format = songtiFormat(12);
    SendMessageW(box, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(box, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    SendMessageW(box, EM_SETEVENTMASK, 0, ENM_CHANGE);
    return box;
}

std::wstring richBoxText(HWND box)
{
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto units = SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (units <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(units) + 1, L'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200; // UTF-16
    const auto got = SendMessageW(box, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                  reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

void setRichBoxPoints(HWND box, int points)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_SIZE;
    format.yHeight = (points > 0 ? points : kDefaultPoints) * 20;
    SendMessageW(box, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(box, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

void cancelComposition(HWND box)
{
    if (const HIMC context = ImmGetContext(box)) {
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        ImmReleaseContext(box, context);
    }
}

void tabFromBox(HWND box)
{
    const HWND window = GetAncestor(box, GA_ROOT);
    const bool back = GetKeyState(VK_SHIFT) < 0;
    if (const HWND next = GetNextDlgTabItem(window, box, back ? TRUE : FALSE))
        SetFocus(next);
}

} // namespace quarvel::win
