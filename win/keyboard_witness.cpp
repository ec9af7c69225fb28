// One hook per thread, shared by every witness on it; the state is the thread's own.
#include "keyboard_witness.h"

namespace quarvel::win {
namespace {

thread_local HHOOK t_hook = nullptr;
thread_local int t_witnesses = 0;
thread_local bool t_keyPending = false; ///< the keyboard's last key down, not yet claimed
thread_local WPARAM t_pendingKey = 0;
thread_local bool t_charactersMayFollow = false;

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
    if (t_witnesses++ == 0)
        t_hook = SetWindowsHookExW(WH_KEYBOARD, &keyboardHook, nullptr, GetCurrentThreadId());
}

KeyboardWitness::~KeyboardWitness()
{
    if (--t_witnesses == 0 && t_hook) {
        UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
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

} // namespace quarvel::win
