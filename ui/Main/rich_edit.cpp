// Byte positions of code page 936 mapped onto the document's characters.
#include "rich_edit.h"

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

/** Document positions that one code page 936 character takes. */
int positionsOf(std::string_view ansi, std::size_t at, std::size_t length)
{
    // GB18030 four-byte forms from 0x90 on are characters beyond the BMP: a surrogate pair.
    return length == 4 && static_cast<unsigned char>(ansi[at]) >= 0x90 ? 2 : 1;
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A preferred input method (the original named Sogou Pinyin) cannot be chosen by a
    // program on a Linux desktop; the desktop's own input method serves every box.
    // Any change of the content (a load included) makes the kept text and its index stale.
    connect(this, &QTextEdit::textChanged, this, [this] { m_textIsLoaded = false; });
}

core::AnsiString TRichEdit::ansiText() const
{
    return fromQtLines(toPlainText());
}

const core::AnsiString& TRichEdit::loadedText()
{
    if (!m_textIsLoaded) {
        m_loadedText = ansiText();
        indexCharacters();
        m_textIsLoaded = true;
    }
    return m_loadedText;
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
    m_textIsLoaded = false;
    loadedText();
    m_coloursReplaced = false;
    m_redEnd = 0;
    viewport()->update();
}

void TRichEdit::indexCharacters()
{
    m_byteOfPosition.clear();
    m_byteOfPosition.reserve(m_loadedText.size());
    const std::string_view text = m_loadedText;
    std::size_t byte = 0;
    while (byte < text.size()) {
        const std::size_t length =
            text.compare(byte, 2, "\r\n") == 0 ? 2 : core::ansiCharLength(text, byte);
        const int positions =
            length == 2 && text[byte] == '\r' ? 1 : positionsOf(text, byte, length);
        for (int p = 0; p < positions; ++p)
            m_byteOfPosition.push_back(static_cast<std::uint32_t>(byte));
        byte += length;
    }
}

int TRichEdit::positionOfByte(std::size_t byte) const
{
    // The first position whose character starts at or after the byte: all before it are red.
    // Both halves of a surrogate pair carry the same byte, so this never splits a pair.
    const auto at = std::lower_bound(m_byteOfPosition.begin(), m_byteOfPosition.end(), byte);
    return static_cast<int>(at - m_byteOfPosition.begin());
}

void TRichEdit::blackenAll()
{
    QSignalBlocker quiet(this); // a change of format, not of text
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat black;
    black.setForeground(Qt::black);
    all.mergeCharFormat(black);
}

void TRichEdit::colourPrefix(std::size_t redBytes)
{
    loadedText(); // the byte index must describe what the box holds now
    const int last = std::max(0, document()->characterCount() - 1);
    const int end = std::min(positionOfByte(redBytes), last);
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
    QTextEdit::keyPressEvent(event);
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
    QTextEdit::inputMethodEvent(event);
}

void TRichEdit::discardPreedit()
{
    QInputMethodEvent clear; // no pre-edit, no commit: what was open disappears
    QTextEdit::inputMethodEvent(&clear);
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
    return QTextEdit::createMimeDataFromSelection();
}

void TRichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();
}

} // namespace quarvel::ui
