// RichEdit2, the typing box: its text in code page 936 change by change, and its locks.
#pragma once

#include "box_mirror.h"
#include "core/ansi_text.h"
#include "core/typed_change.h"
#include "keyboard_witness.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quarvel::win {

/**
 * The typing box over its plain-text rich edit control. Each change raises OnChange once.
 * While paste is not allowed, nothing comes in from a clipboard (Ctrl+V, Shift+Insert, the
 * paste message) or a drop; read-only, no input method writes into it. An input method's
 * commit is typed text, one change; one longer than a typist commits is refused whole.
 * While it takes typed text only, nothing reaches it but the keyboard's keys, their characters
 * and this thread's input method: no other program's messages (sent or posted keys and
 * characters, set or replaced text, pastes, undo, a selection) and no message of this thread
 * but the box's own writes; reading it stays open to everyone.
 */
class TypingBox
{
public:
    TypingBox(HWND parent, int id);
    TypingBox(const TypingBox&) = delete;
    TypingBox& operator=(const TypingBox&) = delete;

    HWND handle() const { return m_box; }

    /** The box's text changed (RichEdit2's OnChange). */
    std::function<void()> OnChange;
    /** A commit too long to be typing was kept out, at byte `position`; its start is given. */
    std::function<void(std::size_t position, const core::AnsiString& commit)> OnCommitRefused;
    /**
     * A change that no keyboard paid for (a program's injected keys, a commit of far fewer keys
     * than its characters need) is about to come in, as `change` says; true keeps it out.
     */
    std::function<bool(const core::TypedChange& change)> OnUnpaidChange;

    /** The parent heard the control's change notice. */
    void changed();

    const core::AnsiString& text() const;
    std::size_t takeUnchanged();
    core::TypedChange takeChange();
    /** Replaces the whole text, the caret at its end; raises OnChange. */
    void setText(const core::AnsiString& text);

    bool readOnly() const;
    /** Read-only also cancels an input method's open text, so that nothing arrives afterwards. */
    void setReadOnly(bool readOnly);
    void setPasteAllowed(bool allowed) { m_pasteAllowed = allowed; }
    void setTypedOnly(bool typedOnly) { m_typedOnly = typedOnly; }
    void setFontPoints(int points);

private:
    static LRESULT CALLBACK boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT composition(WPARAM wParam, LPARAM lParam);
    /** Puts committed text in at the caret as one change, or refuses it when it is too long. */
    void commit(const std::wstring& text);
    /** The key whose WM_KEYDOWN is handled: its source, which pays for its changes. */
    void stampKey(std::uint8_t key);
    /**
     * The key being handled edits the box with `added` (empty: it takes text away); true when
     * no keyboard paid for it and it is kept out.
     */
    bool keyRefused(const core::AnsiString& added);
    /** The byte of the caret in the text, for a change kept out there. */
    std::size_t caretByte() const;
    /** Reads back what changed in the control since the last read. */
    void refresh() const;
    bool pasteRefused() const { return !m_pasteAllowed || readOnly(); }
    /** While typed text only: the message does not come from the keyboard or the box itself. */
    bool foreign(UINT message, WPARAM wParam) const;
    /** Marks the box's own writes, which foreign lets through. */
    class OwnWrite
    {
    public:
        explicit OwnWrite(TypingBox& box) : m_box(box) { ++m_box.m_ownWrites; }
        ~OwnWrite() { --m_box.m_ownWrites; }
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;

    private:
        TypingBox& m_box;
    };

    HWND m_box = nullptr;
    KeyboardWitness m_keyboard;
    bool m_pasteAllowed = true;
    bool m_typedOnly = false;
    int m_ownWrites = 0;
    bool m_quiet = false;         ///< setting the text: its own notices are not changes
    bool m_commitPending = false; ///< the next change is an input method's commit
    bool m_changeNoticed = false; ///< the control's notice came during an insertion
    wchar_t m_highSurrogate = 0;  ///< the first half of a character committed in halves
    mutable bool m_stale = true;  ///< the control changed since the mirror was updated
    mutable BoxMirror m_mirror;   ///< the text, read back change by change
    // What pays for the changes, from the keyboard witness's ledger.
    bool m_inKey = false;                         ///< a key's messages are being handled
    std::optional<core::KeyStamp> m_keyStamp;     ///< the source of the key being handled
    std::optional<core::KeyPayment> m_keyPayment; ///< what its first change paid
    std::optional<bool> m_keyRefused;             ///< whether the key being handled was kept out
    core::KeyPayment m_commitPayment;             ///< what the pending commit paid
};

} // namespace quarvel::win
