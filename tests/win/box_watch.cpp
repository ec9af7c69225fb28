// Another program reading the typing program's name box and typing box, as a screen reader
// may: every few milliseconds each box's text (WM_GETTEXT, which stays open to every program),
// written in UTF-8 to <file>.name and <file>.typed whenever it changes, each file replaced
// whole. The end-to-end tests under Wine wait for a key's character there before the next key.
//   box_watch <file>
#include "win/main_window.h"

#include <windows.h>

#include <string>

namespace {

std::wstring boxText(HWND box)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    text.resize(copied);
    return text;
}

void replace(const std::wstring& file, const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    const std::wstring beside = file + L".new";
    HANDLE handle = CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(handle, utf8.data(), DWORD(utf8.size()), &written, nullptr);
    CloseHandle(handle);
    MoveFileExW(beside.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const std::wstring file = argv[1];
    std::wstring name = L"-";
    std::wstring typed = L"-";
    for (;;) {
        if (HWND window = FindWindowW(L"TMainForm", nullptr)) {
            const std::wstring nowName = boxText(GetDlgItem(window, quarvel::win::kEdit1));
            const std::wstring nowTyped = boxText(GetDlgItem(window, quarvel::win::kRichEdit2));
            if (nowName != name)
                replace(file + L".name", name = nowName);
            if (nowTyped != typed)
                replace(file + L".typed", typed = nowTyped);
        }
        Sleep(20);
    }
}
