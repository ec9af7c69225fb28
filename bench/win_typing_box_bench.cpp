// The Win32 typing box's cost per key at each length typed, under Wine or on Windows: the box
// holds the length already typed, keys come through SendInput as a typist's do, and each change
// is taken as the window takes it (the change and the unchanged bytes). Prints the process's CPU
// per key, user and system, at each length. With --bare the changes are counted, not taken: the
// control's own cost, which no reading back can lower.
//   win_typing_box_bench [--bare] [lengths...]   (default 0 5000 20000 50000 200000)
#include "win/keyboard_witness.h"
#include "win/typing_box.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/** The process's CPU so far, user and system, in milliseconds. */
double cpuMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME& time) {
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime) /
               10'000.0;
    };
    return ms(kernel) + ms(user);
}

void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

/** A typist's text: words and spaces, a line end now and then. */
std::string typedText(std::size_t length)
{
    const std::string line =
        "the quick brown fox jumps over the lazy dog while the typist keeps pace\r\n";
    std::string text;
    while (text.size() < length)
        text += line;
    text.resize(length);
    if (!text.empty() && text.back() == '\r')
        text.back() = ' ';
    return text;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::size_t> lengths;
    bool bare = false;
    for (int i = 1; i < argc; ++i)
        if (std::wstring(argv[i]) == L"--bare")
            bare = true;
        else
            lengths.push_back(static_cast<std::size_t>(std::wcstoull(argv[i], nullptr, 10)));
    if (lengths.empty())
        lengths = {0, 5000, 20000, 50000, 200000};
    LoadLibraryW(L"Msftedit.dll");
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    const HWND window =
        CreateWindowExW(0, WC_STATICW, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 400,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    quarvel::win::TypingBox box(window, 1);
    MoveWindow(box.handle(), 0, 0, 620, 360, TRUE);
    std::size_t changes = 0;
    box.OnChange = [&] {
        if (!bare) {
            box.takeChange();
            box.takeUnchanged();
        }
        ++changes;
    };
    // The parent is a static control: the box's change notices go to it, handed on from here.
    SetWindowSubclass(
        window,
        [](HWND parent, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
           DWORD_PTR self) -> LRESULT {
            if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
                reinterpret_cast<quarvel::win::TypingBox*>(self)->changed();
            return DefSubclassProc(parent, message, wParam, lParam);
        },
        1, reinterpret_cast<DWORD_PTR>(&box));
    SetForegroundWindow(window);
    SetFocus(box.handle());
    pump();

    constexpr int kKeys = 400;
    for (const std::size_t length : lengths) {
        box.setText(typedText(length));
        SetFocus(box.handle());
        pump();
        const double before = cpuMs();
        for (int key = 0; key < kKeys; ++key) {
            const std::size_t seen = changes;
            INPUT input[2] = {};
            input[0].type = input[1].type = INPUT_KEYBOARD;
            input[0].ki.wVk = input[1].ki.wVk = static_cast<WORD>('A' + key % 26);
            input[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, input, sizeof(INPUT));
            // Until the key's change has been taken, as the window takes it.
            while (changes == seen)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT), pump();
        }
        const double perKey = (cpuMs() - before) / kKeys;
        std::printf("typed %7zu  cpu per key %.3f ms  (%zu bytes in the box)\n", length, perKey,
                    box.text().size());
        std::fflush(stdout);
    }
    DestroyWindow(window);
    return 0;
}
