// One hook of each kind per thread, shared by every witness on it; the state is the thread's own.
#include "keyboard_witness.h"

#include <cstdint>
#include <optional>

namespace quarvel::win {
namespace {

thread_local HHOOK t_hook = nullptr;
thread_local int t_witnesses = 0;
thread_local bool t_keyPending = false; ///< the keyboard's last key down, not yet claimed
thread_local WPARAM t_pendingKey = 0;
thread_local bool t_charactersMayFollow = false;
thread_local HHOOK t_sourceHook = nullptr;
thread_local std::optional<core::KeyLedger> t_ledger;

/** What the key of this virtual-key code is to an input method. */
core::KeyRole roleOf(DWORD key)
{
    if (key == VK_BACK || key == VK_DELETE)
        return core::KeyRole::Erasing;
    if ((key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9))
        return core::KeyRole::Selecting;
    if (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL || key == VK_MENU ||
        key == VK_LMENU || key == VK_RMENU || key == VK_LWIN || key == VK_RWIN)
        return core::KeyRole::Chording;
    // The letters, the keypad's marks and the OEM keys: the marks of the main keyboard.
    if ((key >= 'A' && key <= 'Z') || (key >= VK_MULTIPLY && key <= VK_DIVIDE) ||
        (key >= VK_OEM_1 && key <= VK_OEM_3) || (key >= VK_OEM_4 && key <= VK_OEM_8) ||
        key == VK_OEM_102)
        return core::KeyRole::Composing;
    return core::KeyRole::Other;
}

/** Every key of the session as it leaves its device, on this thread, before any window has it. */
LRESULT CALLBACK keySourceHook(int code, WPARAM message, LPARAM data)
{
    if (code == HC_ACTION && t_ledger) {
        const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const auto keycode = static_cast<std::uint8_t>(key.vkCode);
        if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
            const bool injected = (key.flags & LLKHF_INJECTED) != 0;
            t_ledger->devicePressed(keycode,
                                    injected ? core::KeyDevice::Xtest : core::KeyDevice::Keyboard,
                                    roleOf(key.vkCode));
            // Stamped here, not when its message is handled: by then a key sent down and up at
            // once is up again, and held by no device. Its message carries the same time.
            t_ledger->keyReached(static_cast<std::uint32_t>(key.time), keycode, false);
        } else {
            t_ledger->deviceReleased(keycode);
        }
    }
    return CallNextHookEx(t_sourceHook, code, message, data);
}

LRESULT CALLBACK keyboardHook(int code, WPARAM key, LPARAM flags)
{
    // HC_NOREMOVE is a look at the queue only: the same message comes again when it is taken.
    if (code == HC_ACTION) {
        const bool released = (flags & (LPARAM{1} << 31)) != 0;
        t_keyPending = !released;
        t_pendingKey = key;
        // Characters come after their key's down and before the next key message is taken:
        // the system delivers the characters posted for a key before any later input.
        t_charactersMayFollow = false;
    }
    return CallNextHookEx(t_hook, code, key, flags);
}

} // namespace

KeyboardWitness::KeyboardWitness()
{
    if (t_witnesses++ == 0) {
        t_hook = SetWindowsHookExW(WH_KEYBOARD, &keyboardHook, nullptr, GetCurrentThreadId());
        // A low-level hook is global and runs on the thread that set it, in its message loop.
        t_sourceHook =
            SetWindowsHookExW(WH_KEYBOARD_LL, &keySourceHook, GetModuleHandleW(nullptr), 0);
        t_ledger.emplace(t_sourceHook != nullptr);
    }
}

KeyboardWitness::~KeyboardWitness()
{
    if (--t_witnesses != 0)
        return;
    if (t_hook)
        UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
    if (t_sourceHook)
        UnhookWindowsHookEx(t_sourceHook);
    t_sourceHook = nullptr;
}

bool KeyboardWitness::claimKeyDown(WPARAM key)
{
    if (!t_keyPending || (key != t_pendingKey && key != VK_PROCESSKEY))
        return false;
    t_keyPending = false;
    t_charactersMayFollow = true;
    return true;
}

bool KeyboardWitness::takeCharacter(bool several)
{
    if (!t_charactersMayFollow)
        return false;
    if (!several)
        t_charactersMayFollow = false;
    return true;
}

core::KeyLedger& KeyboardWitness::ledger()
{
    if (!t_ledger)
        t_ledger.emplace(false); // no witness on this thread: nothing heard
    return *t_ledger;
}

} // namespace quarvel::win
