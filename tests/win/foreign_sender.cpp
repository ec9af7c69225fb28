// Another program writing into the typing test's boxes: everything a program may send or post
// to a window of another, given the boxes' handles. It reads the sample box back as well, which
// stays open to every program, and writes what it read into a file (UTF-16).
//   foreign_sender <typing box> <name box> <sample box> <file>   (handles in hexadecimal)
#include <windows.h>

#include <richedit.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

HWND handleArgument(const wchar_t* text)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(text, nullptr, 16)));
}

/** A text written into a box from here, every way a program has. */
void writeInto(HWND box)
{
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"SET"));
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"REPLACED"));
    SETTEXTEX set{ST_SELECTION, 1200};
    SendMessageW(box, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                 reinterpret_cast<LPARAM>(L"SETEX"));
    SendMessageW(box, WM_PASTE, 0, 0);
    SendMessageW(box, WM_CHAR, L's', 1);
    SendMessageW(box, WM_IME_CHAR, 0x7EC3, 1);
    SendMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(box, WM_UNDO, 0, 0);
    // Posted ones come through the box's own message loop, as a key's characters do.
    PostMessageW(box, WM_KEYDOWN, 'P', 1);
    PostMessageW(box, WM_CHAR, L'p', 1);
    PostMessageW(box, WM_IME_CHAR, 0x4E60, 1);
    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(box, WM_CHAR, L'\r', 1);
    PostMessageW(box, WM_PASTE, 0, 0);
    PostMessageW(box, EM_SETSEL, 0, -1);
    PostMessageW(box, WM_CLEAR, 0, 0);
    PostMessageW(box, WM_UNDO, 0, 0);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5)
        return 2;
    const HWND typing = handleArgument(argv[1]);
    const HWND name = handleArgument(argv[2]);
    const HWND sample = handleArgument(argv[3]);
    // Something to paste, put there by this program.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        const wchar_t text[] = L"PASTED";
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        std::memcpy(GlobalLock(memory), text, sizeof text);
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }
    writeInto(typing);
    writeInto(name);
    wchar_t read[256] = {};
    SendMessageW(sample, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(read));
    const HANDLE file = CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, read, static_cast<DWORD>(std::wcslen(read) * sizeof(wchar_t)), &written,
              nullptr);
    CloseHandle(file);
    return 0;
}
