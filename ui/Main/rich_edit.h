// A rich-text box whose text, positions and lengths are bytes of code page 936.
#pragma once

#include "ansi_mirror.h"
#include "core/key_ledger.h"
#include "core/rich_text.h"

#include <QPlainTextEdit>

#include <functional>
#include <optional>
#include <vector>

namespace quarvel::ui {

/**
 * The sample box and the typing box. Paragraphs are separated by CR LF in its text; word
 * wrap is on, there are no scroll bars and no context menu, and Tab moves the focus on.
 */
class TRichEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TRichEdit(QWidget* parent = nullptr);

    /** The whole text in code page 936, paragraphs separated by CR LF, converted anew. */
    core::AnsiString ansiText() const;

    /** The whole text as ansiText() gives it, kept up to date with every change. */
    const core::AnsiString& text() const;
    /** How many first bytes of text() are as at the previous call; each call starts anew. */
    std::size_t takeUnchanged();
    /**
     * The change of text() since the previous call, in bytes, and whether an input method
     * committed it (the change event of a commit asks while the commit is taken in).
     */
    core::TypedChange takeChange();

    /** Replaces the whole content with the text and its character runs. */
    void loadContent(const core::RichText& content);

    /**
     * The first `redBytes` bytes red, the rest black (a character is red when its first byte
     * is), the end of the red part scrolled into view. The first call after a load replaces
     * the colours the content brought; after that a call costs what changed, not the length.
     */
    void colourPrefix(std::size_t redBytes);

    /**
     * The box's font size in points; 0 gives the font system's default size. Every character
     * takes it, a rich sample's own sizes too, and so does each content loaded afterwards.
     */
    void setFontPoints(int points);

    /**
     * Whether text may come in from a clipboard, the primary selection or a drop. Refused, every
     * paste route (keys, middle click, drop) is refused silently; keys and input-method commits
     * still type.
     */
    void setPasteAllowed(bool allowed) { m_pasteAllowed = allowed; }
    /** Whether a selection in the box goes to the clipboard, the primary selection or a drag. */
    void setExportsSelection(bool exports) { m_exportsSelection = exports; }

    /** Drops an input method's open (pre-edit) text: it never reaches the box. */
    void discardPreedit();

    /**
     * Where set, raised for every typed character (the key's character code, '?' for an input
     * method's commit) in place of the box taking it: no character reaches the box.
     */
    std::function<void(char& key)> OnKeyPress;
    /**
     * Where set, an input-method commit longer than typing commits is kept out of the box
     * whole, and this is raised instead, with the byte of text() where it would have gone and
     * the commit's start (no more than core::kRefusedCommitBytesKept characters of it).
     */
    std::function<void(std::size_t byte, const core::AnsiString& commit)> OnCommitRefused;

    /**
     * Where set (the typing box), each change is paid from the ledger: a key by its own press,
     * a commit by the presses since the change before; takeChange() says what paid.
     */
    void setKeyLedger(core::KeyLedger* ledger) { m_ledger = ledger; }
    /**
     * Where set, a key or a commit no keyboard paid for is raised here before the box takes
     * it, as a refused change at the caret with what it would add and what paid; true keeps
     * it out. A key event a program sent to the window itself is kept out whatever the answer.
     */
    std::function<bool(const core::TypedChange& change)> OnUnpaidChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    /** The mirror, checked against the document: a change it missed makes it read all anew. */
    const AnsiMirror& mirror() const;
    void blackenAll();
    /** A key of the typing box, paid for before the box takes it, or refused. */
    void payKey(QKeyEvent* event);
    void applyFontPoints();

    mutable AnsiMirror m_mirror;
    /** Set while only formats change: the text, and so the mirror, stays as it is. */
    bool m_changingFormats = false;
    bool m_coloursReplaced = false;
    int m_redEnd = 0;  ///< where the red part ends, in document positions
    int m_points = -1; ///< the size set by setFontPoints; -1 before any
    bool m_pasteAllowed = true;
    bool m_exportsSelection = true;
    bool m_committing = false; ///< an input method's commit is being taken in
    core::KeyLedger* m_ledger = nullptr;
    bool m_inKey = false; ///< a key event is being handled
    std::optional<core::KeyStamp> m_keyStamp;
    std::optional<core::KeyPayment> m_keyPayment; ///< paid already, where it was offered unpaid
    core::KeyPayment m_commitPayment;
};

} // namespace quarvel::ui
