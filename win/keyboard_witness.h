// Which keys this thread took from the keyboard, as against key messages another program posted.
#pragma once

#include "core/key_ledger.h"

#include <windows.h>

namespace quarvel::win {

/**
 * Watches the keyboard input of the thread that makes it, through the thread's keyboard hook:
 * the system calls the hook for every key message it takes from the keyboard's input (a real
 * key or one a program injected as input), never for one posted to a window or sent to it.
 * While one witness lives, a box can ask whether the key message it is handed came from the
 * keyboard, and whether a character it is handed follows such a key.
 *
 * Beside it a low-level keyboard hook hears each key at its source, before any window: a key
 * that Windows marks injected (a program's SendInput or keybd_event) is a program's, as an
 * XTEST device's key is on X; any other is a keyboard's. The thread's key ledger keeps them.
 */
class KeyboardWitness
{
public:
    KeyboardWitness();
    ~KeyboardWitness();
    KeyboardWitness(const KeyboardWitness&) = delete;
    KeyboardWitness& operator=(const KeyboardWitness&) = delete;

    /**
     * True when the WM_KEYDOWN (or WM_SYSKEYDOWN) of `key` being handled is the key the
     * keyboard pressed last and no box has claimed it yet: characters may then follow it.
     * VK_PROCESSKEY stands for any key, which an input method took.
     */
    static bool claimKeyDown(WPARAM key);
    /**
     * True when a character may come of the last claimed key: one per key, and as many as an
     * input method sends for its key (`several`), until the keyboard's next key message.
     */
    static bool takeCharacter(bool several);
    /**
     * The keys of this thread's witnesses, each by its source, to pay the typing box's changes
     * from; it cannot tell them where the low-level hook could not be set.
     */
    static core::KeyLedger& ledger();
};

} // namespace quarvel::win
