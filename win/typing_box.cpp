// The typing box's text read back from the control, and every route in that a running test shuts.
#include "typing_box.h"

#include "core/input_commit.h"
#include "core/keystroke_log.h"
#include "dialogs.h"
#include "rich_box.h"
#include "wide_text.h"

#include <commctrl.h>
#include <imm.h>
#include <richedit.h>

#include <algorithm>

namespace quarvel::win {
namespace {

bool pressed(int key)
{
    return GetKeyState(key) < 0;
}

std::size_t codePoints(const std::wstring& text)
{
    std::size_t count = 0;
    for (const wchar_t unit : text)
        if (unit < 0xDC00 || unit > 0xDFFF)
            ++count;
    return count;
}

/** The parts of a composition message that carry committed text. */
constexpr LPARAM kResultParts =
    GCS_RESULTSTR | GCS_RESULTREADSTR | GCS_RESULTCLAUSE | GCS_RESULTREADCLAUSE;

} // namespace

TypingBox::TypingBox(HWND parent, int id) : m_box(createRichBox(parent, id, true))
{
    SetWindowSubclass(m_box, &TypingBox::boxProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TypingBox::changed()
{
    if (m_quiet)
        return;
    m_stale = true;
    m_changeNoticed = true;
    if (OnChange)
        OnChange();
}

void TypingBox::refresh() const
{
    if (!m_stale)
        return;
    m_stale = false;
    m_mirror.update(m_box);
}

const core::AnsiString& TypingBox::text() const
{
    refresh();
    return m_mirror.text();
}

std::size_t TypingBox::takeUnchanged()
{
    refresh();
    return m_mirror.takeUnchanged();
}

core::TypedChange TypingBox::takeChange()
{
    refresh();
    core::TypedChange change = m_mirror.takeChange();
    core::KeyLedger& ledger = KeyboardWitness::ledger();
    if (m_commitPending) {
        change.route = core::EditRoute::InputMethodCommit;
        change.payment = m_commitPayment;
    } else if (m_inKey) {
        change.payment = m_keyPayment ? *m_keyPayment : ledger.payForKey(m_keyStamp);
        m_keyPayment = change.payment; // a key's second change is paid as its first
        m_keyPayment->presses = m_keyPayment->backspaces = 0;
        if (m_keyStamp)
            change.keyTime = m_keyStamp->time;
    } else {
        change.payment = ledger.payForEdit();
    }
    m_commitPending = false;
    return change;
}

void TypingBox::setText(const core::AnsiString& text)
{
    const std::wstring wide = boxTextFromAnsi(text);
    const OwnWrite own(*this);
    m_quiet = true;
    SETTEXTEX set{ST_DEFAULT, 1200};
    SendMessageW(m_box, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                 reinterpret_cast<LPARAM>(wide.c_str()));
    const auto end = static_cast<LONG>(wide.size());
    CHARRANGE caret{end, end};
    SendMessageW(m_box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    SendMessageW(m_box, EM_SCROLLCARET, 0, 0);
    m_quiet = false;
    m_commitPending = false;
    changed();
}

bool TypingBox::readOnly() const
{
    return (GetWindowLongW(m_box, GWL_STYLE) & ES_READONLY) != 0;
}

void TypingBox::setReadOnly(bool readOnly)
{
    const OwnWrite own(*this);
    SendMessageW(m_box, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    if (readOnly) {
        // Locked first: whatever the input method still holds open is thrown away, not
        // committed, and the locked box would refuse a commit all the same.
        cancelComposition(m_box);
        ImmAssociateContextEx(m_box, nullptr, 0);
    } else {
        ImmAssociateContextEx(m_box, nullptr, IACE_DEFAULT);
    }
}

void TypingBox::setFontPoints(int points)
{
    setRichBoxPoints(m_box, points);
}

void TypingBox::commit(const std::wstring& text)
{
    if (text.empty() || readOnly())
        return;
    // Counted in characters only when its UTF-16 length could exceed the limit at all.
    if (!core::commitIsTyping(text.size()) && !core::commitIsTyping(codePoints(text))) {
        // Refused whole: a part of a prepared text is as little typed as all of it.
        const std::size_t at = caretByte();
        if (OnCommitRefused) {
            const core::AnsiString start =
                ansiFromWide(std::wstring_view(text).substr(0, core::kRefusedCommitBytesKept));
            reportingErrors([&] { OnCommitRefused(at, start); });
        }
        return;
    }
    m_commitPayment = KeyboardWitness::ledger().payForCommit(codePoints(text));
    if (core::unpaid(m_commitPayment.source) && OnUnpaidChange) {
        core::TypedChange change;
        change.position = caretByte();
        change.added =
            ansiFromWide(std::wstring_view(text).substr(0, core::kRefusedCommitBytesKept));
        change.route = core::EditRoute::RefusedCommit;
        change.payment = m_commitPayment;
        bool refused = false;
        reportingErrors([&] { refused = OnUnpaidChange(change); });
        if (refused)
            return;
    }
    m_commitPending = true;
    m_changeNoticed = false;
    const OwnWrite own(*this);
    SendMessageW(m_box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    if (!m_changeNoticed)
        changed(); // the control sends no notice for a replaced selection: the change is told here
}

std::size_t TypingBox::caretByte() const
{
    CHARRANGE selection{};
    SendMessageW(m_box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const std::wstring before =
        richBoxText(m_box).substr(0, static_cast<std::size_t>(std::max<LONG>(0, selection.cpMin)));
    return ansiFromBoxText(before).size();
}

bool TypingBox::keyRefused(const core::AnsiString& added)
{
    if (m_keyRefused)
        return *m_keyRefused; // a key's later messages go where its first went
    m_keyRefused = false;
    core::KeyLedger& ledger = KeyboardWitness::ledger();
    if (!OnUnpaidChange || readOnly() || !core::unpaid(ledger.sourceOfKey(m_keyStamp)))
        return false;
    core::TypedChange change;
    change.position = caretByte();
    change.added = added;
    change.route = core::EditRoute::RefusedCommit;
    change.payment = ledger.payForKey(m_keyStamp);
    bool refused = false;
    reportingErrors([&] { refused = OnUnpaidChange(change); });
    if (!refused)
        m_keyPayment = change.payment; // typed after all: its change is paid as asked
    m_keyRefused = refused;
    return refused;
}

LRESULT TypingBox::composition(WPARAM wParam, LPARAM lParam)
{
    if ((lParam & GCS_RESULTSTR) && !readOnly()) {
        if (const HIMC context = ImmGetContext(m_box)) {
            const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
            if (bytes > 0) {
                std::wstring text(static_cast<std::size_t>(bytes) / sizeof(wchar_t), L'\0');
                ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(),
                                         static_cast<DWORD>(bytes));
                commit(text);
            }
            ImmReleaseContext(m_box, context);
        }
    }
    // The open text shows in the input method's own window, never in the box, so that the box
    // holds typed text alone; the committed text went in above, so none comes as characters.
    const LPARAM rest = lParam & ~kResultParts;
    return rest ? DefWindowProcW(m_box, WM_IME_COMPOSITION, wParam, rest) : 0;
}

LRESULT CALLBACK TypingBox::boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR /*id*/, DWORD_PTR self)
{
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(box, &TypingBox::boxProc, 1);
        return DefSubclassProc(box, message, wParam, lParam);
    }
    return reinterpret_cast<TypingBox*>(self)->handle(message, wParam, lParam);
}

bool TypingBox::foreign(UINT message, WPARAM wParam) const
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return InSendMessage() || !KeyboardWitness::claimKeyDown(wParam);
    case WM_CHAR:
    case WM_UNICHAR:
        // A character in two halves comes of one key.
        return InSendMessage() ||
               !KeyboardWitness::takeCharacter(wParam >= 0xD800 && wParam <= 0xDBFF);
    case WM_DEADCHAR:
    case WM_IME_CHAR:
        return InSendMessage() || !KeyboardWitness::takeCharacter(true);
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        // The input method's window is this thread's own and reads the box's own context.
        return InSendMessage();
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case EM_SETTEXTEX:
    case EM_STREAMIN:
    case WM_PASTE:
    case EM_PASTESPECIAL:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REDO:
    case EM_SETSEL:
    case EM_EXSETSEL:
    case EM_SETREADONLY:
    case EM_SETEVENTMASK:
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT:
    case EM_SETTEXTMODE:
    case EM_SETOPTIONS:
        return m_ownWrites == 0;
    default:
        return false;
    }
}

LRESULT TypingBox::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_typedOnly && foreign(message, wParam))
        return 0; // FALSE to WM_SETTEXT as well: nothing was set
    switch (message) {
    case WM_KEYDOWN:
        if (wParam != VK_PROCESSKEY) {
            m_commitPending = false; // a key of its own, not the input method's
            stampKey(static_cast<std::uint8_t>(wParam));
        }
        if (wParam == VK_TAB) {
            tabFromBox(m_box);
            return 0;
        }
        // In a window that navigates as a dialog the rich edit closes its parent on Esc; here
        // Esc is what drops an open pinyin or wubi composition, and nothing else.
        if (wParam == VK_ESCAPE) {
            cancelComposition(m_box);
            return 0;
        }
        // The box pastes on the key itself, without the paste message.
        if (pasteRefused() &&
            ((pressed(VK_CONTROL) && wParam == 'V') || (pressed(VK_SHIFT) && wParam == VK_INSERT)))
            return 0;
        // Enter and Delete edit on the key itself, the rest on their characters.
        if ((wParam == VK_RETURN && keyRefused("\r\n")) || (wParam == VK_DELETE && keyRefused({})))
            return 0;
        break;
    case WM_CHAR:
        if (wParam == L'\t' || wParam == 0x1B)
            return 0;
        if (wParam == 22 && pasteRefused())
            return 0;
        if (!m_inKey && (wParam >= 0x20 || wParam == L'\b') && wParam != 0x7F &&
            keyRefused(wParam == L'\b'
                           ? core::AnsiString()
                           : ansiFromWide(std::wstring(1, static_cast<wchar_t>(wParam)))))
            return 0;
        break;
    case WM_PASTE:
    case EM_PASTESPECIAL:
        if (pasteRefused())
            return 0;
        break;
    case WM_CONTEXTMENU:
    case WM_DROPFILES:
        return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        return readOnly() ? 0 : DefWindowProcW(m_box, message, wParam, lParam);
    case WM_IME_COMPOSITION:
        return composition(wParam, lParam);
    case WM_IME_CHAR: {
        // An input method that sends its commit as characters: each is a commit of its own.
        const auto unit = static_cast<wchar_t>(wParam);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
            return 0;
        }
        std::wstring text;
        if (m_highSurrogate && unit >= 0xDC00 && unit <= 0xDFFF)
            text.push_back(m_highSurrogate);
        m_highSurrogate = 0;
        text.push_back(unit);
        commit(text);
        return 0;
    }
    case WM_GETDLGCODE:
        // Every key, Enter and Esc included, belongs to the box; Tab moves on above.
        return DefSubclassProc(m_box, message, wParam, lParam) | DLGC_WANTALLKEYS;
    default:
        break;
    }
    if (message == WM_KEYDOWN || message == WM_CHAR) {
        // The changes the control makes of a key are paid by that key.
        const bool outer = !m_inKey;
        m_inKey = true;
        const LRESULT result = DefSubclassProc(m_box, message, wParam, lParam);
        if (outer)
            m_inKey = false;
        return result;
    }
    return DefSubclassProc(m_box, message, wParam, lParam);
}

void TypingBox::stampKey(std::uint8_t key)
{
    // The message is the key the ledger stamped at its source a moment before, at its time.
    m_keyStamp =
        KeyboardWitness::ledger().takeStamp(static_cast<std::uint32_t>(GetMessageTime()), key);
    m_keyPayment.reset();
    m_keyRefused.reset();
}

} // namespace quarvel::win
