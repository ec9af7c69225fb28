// Another program pressing keys for the typist: each character of its argument as a key down and
// up through SendInput, which Windows marks injected, into whatever window has the focus. Waits
// between keys as a fast typist does, so that each key is handled before the next comes.
//   injected_keys <lowercase letters and spaces>
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    for (const wchar_t* character = argv[1]; *character; ++character) {
        const SHORT key = VkKeyScanW(*character);
        if (key == -1 || HIBYTE(key) != 0)
            return 2; // a key with a shift state: not what this program is for
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = LOBYTE(key);
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        if (SendInput(2, input, sizeof(INPUT)) != 2)
            return 1;
        Sleep(100);
    }
    return 0;
}
