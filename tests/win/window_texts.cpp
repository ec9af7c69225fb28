// What another program reads of the typing window under Wine, as an AT-SPI client reads the
// Linux one: the caption, each control's text in the window's order, and the menu bar's corner,
// one a line as name, tab, text (line ends shown as \n), in UTF-8 into the file given. Exits 3
// when the window is not there.
//   window_texts <file>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text)
{
    std::wstring shown;
    for (const wchar_t c : text) {
        if (c == L'\r')
            shown += L"\\n";
        else if (c != L'\n')
            shown.push_back(c);
    }
    if (shown.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()), bytes.data(),
                        length, nullptr, nullptr);
    return bytes;
}

/** WM_GETTEXT, which another program may send to every control, the typing box's too. */
std::wstring textOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return text;
}

struct Walk
{
    std::FILE* out;
};

BOOL CALLBACK eachControl(HWND control, LPARAM walk)
{
    if (GetParent(control) != GetAncestor(control, GA_ROOT))
        return TRUE; // a control's own parts
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    std::fprintf(reinterpret_cast<Walk*>(walk)->out, "%d\t%s\t%s\n", GetDlgCtrlID(control),
                 utf8(className).c_str(), utf8(textOf(control)).c_str());
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const HWND window = FindWindowW(L"TMainForm", nullptr);
    if (!window)
        return 3;
    std::FILE* out = _wfopen(argv[1], L"wb");
    if (!out)
        return 1;
    std::fprintf(out, "caption\t\t%s\n", utf8(textOf(window)).c_str());
    Walk walk{out};
    EnumChildWindows(window, &eachControl, reinterpret_cast<LPARAM>(&walk));
    if (const HMENU bar = GetMenu(window)) {
        const int items = GetMenuItemCount(bar);
        wchar_t text[256] = {};
        if (items > 3 &&
            GetMenuStringW(bar, static_cast<UINT>(items - 1), text, 256, MF_BYPOSITION))
            std::fprintf(out, "corner\t\t%s\n", utf8(text).c_str());
    }
    std::fclose(out);
    return 0;
}
