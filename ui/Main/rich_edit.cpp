// Byte positions of code page 936 mapped onto the document's characters.
#include "rich_edit.h"

#include "core/input_commit.h"
#include "core/keystroke_log.h"
#include "ui/qt_ansi.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quarvel::ui {
namespace {

QTextCharFormat qtFormat(const core::CharFormat& format)
{
    QTextCharFormat qt;
    if (!format.fontName.empty())
        qt.setFontFamilies({toQt(format.fontName)});
    if (format.halfPoints > 0)
        qt.setFontPointSize(format.halfPoints / 2.0);
    if (format.colour)
        qt.setForeground(QColor(format.colour->red, format.colour->green, format.colour->blue));
    if (format.bold)
        qt.setFontWeight(QFont::Bold);
    qt.setFontItalic(format.italic);
    qt.setFontUnderline(format.underline);
    return qt;
}

/** Inserts code page 936 text, its CR LF pairs becoming paragraph ends. */
void insertAnsi(QTextCursor& cursor, std::string_view ansi, const QTextCharFormat& format)
{
    std::size_t start = 0;
    while (start <= ansi.size()) {
        const std::size_t end = ansi.find("\r\n", start);
        const std::string_view line =
            ansi.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty())
            cursor.insertText(toQt(core::AnsiString(line)), format);
        if (end == std::string_view::npos)
            break;
        cursor.insertBlock(QTextBlockFormat(), format);
        start = end + 2;
    }
}

/** What a key adds to the box's text, in code page 936: its character, or a line's end. */
core::AnsiString addedBy(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return "\r\n";
    const QString text = event.text();
    for (const QChar c : text)
        if (!c.isPrint())
            return {};
    return fromQt(text);
}

/** Marks a change of formats alone for as long as it lives. */
class FormatsOnly
{
public:
    explicit FormatsOnly(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FormatsOnly() { m_flag = false; }
    FormatsOnly(const FormatsOnly&) = delete;
    FormatsOnly& operator=(const FormatsOnly&) = delete;

private:
    bool& m_flag;
};

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A preferred input method (the original named Sogou Pinyin) cannot be chosen by a
    // program on a Linux desktop; the desktop's own input method serves every box.
    // The code page 936 text follows every change of the content, one change at a time.
    m_mirror.rebuild(*document());
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (!m_changingFormats)
                    m_mirror.apply(*document(), position, removed, added);
            });
}

core::AnsiString TRichEdit::ansiText() const
{
    return fromQtLines(toPlainText());
}

const AnsiMirror& TRichEdit::mirror() const
{
    if (m_mirror.positions() != std::max(0, document()->characterCount() - 1))
        m_mirror.rebuild(*document());
    return m_mirror;
}

const core::AnsiString& TRichEdit::text() const
{
    return mirror().text();
}

std::size_t TRichEdit::takeUnchanged()
{
    mirror();
    return m_mirror.takeUnchanged();
}

core::TypedChange TRichEdit::takeChange()
{
    mirror();
    core::TypedChange change = m_mirror.takeChange();
    // An input method's open text changes the layout, not the text: the keys composing it
    // stay unpaid until its commit, which they pay for.
    if (change.removed == 0 && change.added.empty())
        return change;
    if (m_committing) {
        change.route = core::EditRoute::InputMethodCommit;
        change.payment = m_commitPayment;
    } else if (m_ledger && m_inKey) {
        change.payment = m_keyPayment ? *m_keyPayment : m_ledger->payForKey(m_keyStamp);
        m_keyPayment = change.payment; // a key's second change is paid as its first
        m_keyPayment->presses = m_keyPayment->backspaces = 0;
        if (m_keyStamp)
            change.keyTime = m_keyStamp->time;
    } else if (m_ledger) {
        change.payment = m_ledger->payForEdit();
    }
    return change;
}

void TRichEdit::loadContent(const core::RichText& content)
{
    clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (content.runs.empty()) {
        insertAnsi(cursor, content.text, QTextCharFormat());
    } else {
        std::size_t done = 0;
        for (const core::TextRun& run : content.runs) {
            if (run.start > done)
                insertAnsi(cursor, std::string_view(content.text).substr(done, run.start - done),
                           {});
            insertAnsi(cursor, std::string_view(content.text).substr(run.start, run.length),
                       qtFormat(run.format));
            done = run.start + run.length;
        }
        if (done < content.text.size())
            insertAnsi(cursor, std::string_view(content.text).substr(done), {});
    }
    cursor.endEditBlock();
    applyFontPoints();
    moveCursor(QTextCursor::Start);
    m_coloursReplaced = false;
    m_redEnd = 0;
    viewport()->update();
}

void TRichEdit::blackenAll()
{
    QSignalBlocker quiet(this); // a change of format, not of text
    const FormatsOnly formats(m_changingFormats);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat black;
    black.setForeground(Qt::black);
    all.mergeCharFormat(black);
}

void TRichEdit::colourPrefix(std::size_t redBytes)
{
    const int last = std::max(0, document()->characterCount() - 1);
    const int end = std::min(mirror().positionOfByte(redBytes), last);
    const bool firstPass = !m_coloursReplaced;
    if (firstPass) {
        // Once per load: the colours the content brought give way to black.
        blackenAll();
        m_coloursReplaced = true;
    }
    if (firstPass || end != m_redEnd) {
        // The red part is drawn over the text rather than written into it: changing it then
        // costs a repaint of what changed, never a relayout of the document.
        QTextEdit::ExtraSelection red;
        red.cursor = QTextCursor(document());
        red.cursor.setPosition(end, QTextCursor::KeepAnchor);
        red.format.setForeground(Qt::red);
        setExtraSelections({red});
    }
    m_redEnd = end;
    QTextCursor caret(document());
    caret.setPosition(end);
    setTextCursor(caret);
    ensureCursorVisible();
}

void TRichEdit::setFontPoints(int points)
{
    QFont f = font();
    if (points > 0)
        f.setPointSize(points);
    else
        f.setPointSizeF(QFont().pointSizeF());
    setFont(f);
    m_points = points;
    applyFontPoints();
}

void TRichEdit::applyFontPoints()
{
    if (m_points < 0)
        return; // a loaded sample shows its own sizes until the size is set
    // The size goes into the characters themselves: a rich sample's runs carry sizes of their
    // own, which the widget's font alone would not change.
    QSignalBlocker quiet(this); // a change of format, not of text
    const FormatsOnly formats(m_changingFormats);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat size;
    size.setFontPointSize(font().pointSizeF());
    all.mergeCharFormat(size);
    mergeCurrentCharFormat(size); // and what is typed next
}

void TRichEdit::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyPress) {
        const QString text = event->text();
        const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        char key = 0;
        if (modifiers == Qt::ControlModifier && event->key() >= Qt::Key_A &&
            event->key() <= Qt::Key_Z)
            key = static_cast<char>(event->key() - Qt::Key_A + 1); // Ctrl+letter: codes 1 to 26
        else if (!text.isEmpty() && text.at(0).unicode() < 0x80)
            key = static_cast<char>(text.at(0).unicode());
        else if (!text.isEmpty() && text.at(0).isPrint())
            key = '?'; // a character beyond ASCII passes through the guard as well
        const bool copies = event->matches(QKeySequence::Copy) ||
                            event->matches(QKeySequence::Cut) ||
                            event->matches(QKeySequence::Paste);
        if (key != 0 && key != '\t' && key != '\x1B') {
            event->accept();
            OnKeyPress(key);
            return;
        }
        if (copies) {
            // Ctrl+Insert and Shift+Insert carry no character but would copy all the same.
            event->accept();
            return;
        }
    }
    if (m_ledger) {
        payKey(event);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TRichEdit::payKey(QKeyEvent* event)
{
    m_keyStamp = m_ledger->takeStamp(static_cast<std::uint32_t>(event->timestamp()),
                                     static_cast<std::uint8_t>(event->nativeScanCode()));
    m_keyPayment.reset();
    if (core::unpaid(m_ledger->sourceOfKey(m_keyStamp))) {
        const core::KeyPayment payment = m_ledger->payForKey(m_keyStamp);
        bool refused = payment.source == core::KeySource::Synthetic;
        if (OnUnpaidChange) {
            core::TypedChange change;
            change.position = mirror().byteOfPosition(textCursor().selectionStart());
            change.added = addedBy(*event);
            change.route = core::EditRoute::RefusedCommit;
            change.payment = payment;
            refused = OnUnpaidChange(change) || refused;
        }
        if (refused) {
            event->accept();
            return;
        }
        m_keyPayment = payment;
    }
    m_inKey = true;
    const struct EndOfKey
    {
        bool& inKey;
        ~EndOfKey() { inKey = false; }
    } endOfKey{m_inKey};
    QPlainTextEdit::keyPressEvent(event);
}

void TRichEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly()) {
        // A locked box takes no input-method text, neither open nor committed.
        event->accept();
        return;
    }
    if (OnKeyPress && !event->commitString().isEmpty()) {
        // Text committed by an input method is typed text too and passes the same guard.
        char key = '?';
        OnKeyPress(key);
        return;
    }
    // Counted in characters only when its UTF-16 length could exceed the limit at all.
    const QString& commit = event->commitString();
    if (OnCommitRefused && !core::commitIsTyping(static_cast<std::size_t>(commit.size())) &&
        !core::commitIsTyping(static_cast<std::size_t>(commit.toUcs4().size()))) {
        // Refused whole: a part of a prepared text is as little typed as all of it.
        const std::size_t at = mirror().byteOfPosition(textCursor().selectionStart());
        QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        event->accept();
        OnCommitRefused(at, fromQt(commit.left(core::kRefusedCommitBytesKept)));
        return;
    }
    if (m_ledger && !commit.isEmpty()) {
        m_commitPayment = m_ledger->payForCommit(static_cast<std::size_t>(commit.toUcs4().size()));
        if (core::unpaid(m_commitPayment.source) && OnUnpaidChange) {
            core::TypedChange change;
            change.position = mirror().byteOfPosition(textCursor().selectionStart());
            change.added = fromQt(commit.left(core::kRefusedCommitBytesKept));
            change.route = core::EditRoute::RefusedCommit;
            change.payment = m_commitPayment;
            if (OnUnpaidChange(change)) {
                QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
                QPlainTextEdit::inputMethodEvent(&withoutCommit);
                event->accept();
                return;
            }
        }
    }
    m_committing = !commit.isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
    m_committing = false;
}

QVariant TRichEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // A box that takes no input-method text says so, and no candidate window opens over it.
    if (query == Qt::ImEnabled && (isReadOnly() || OnKeyPress))
        return false;
    return QPlainTextEdit::inputMethodQuery(query);
}

void TRichEdit::discardPreedit()
{
    QInputMethodEvent clear; // no pre-edit, no commit: what was open disappears
    QPlainTextEdit::inputMethodEvent(&clear);
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return m_pasteAllowed && !isReadOnly() && source && source->hasText();
}

void TRichEdit::insertFromMimeData(const QMimeData* source)
{
    // Every route in (Ctrl+V, Shift+Insert, the middle click's primary selection, a drop)
    // comes through here and canInsertFromMimeData. Qt's own insertion crashes on data
    // without text (an unowned clipboard on X11): only plain text is taken, and only some.
    if (!canInsertFromMimeData(source))
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    textCursor().insertText(text);
    ensureCursorVisible();
}

QMimeData* TRichEdit::createMimeDataFromSelection() const
{
    if (!m_exportsSelection)
        return new QMimeData; // nothing of the box reaches a clipboard or a drag
    return QPlainTextEdit::createMimeDataFromSelection();
}

void TRichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();
}

} // namespace quarvel::ui
