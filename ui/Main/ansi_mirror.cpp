// Each change converts the positions it added; the bytes after it move, unconverted.
#include "ansi_mirror.h"

#include "ui/qt_ansi.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quarvel::ui {
namespace {

/** The characters toPlainText() gives for a selection's: line ends as LF, no-break space as space.
 */
void asPlainText(QString& text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0x2029: // paragraph end
        case 0x2028: // line end within a paragraph
        case 0xFDD0: // frame start
        case 0xFDD1: // frame end
            c = u'\n';
            break;
        case 0x00A0:
            c = u' ';
            break;
        default:
            break;
        }
    }
}

bool isHighSurrogate(QChar c)
{
    return c.unicode() >= 0xD800 && c.unicode() <= 0xDBFF;
}

bool isLowSurrogate(QChar c)
{
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDFFF;
}

/** Positions of the document's text: its characters but the closing paragraph end. */
int textPositions(const QTextDocument& document)
{
    return std::max(0, document.characterCount() - 1);
}

/**
 * The byte each position of the converted text starts at, from `offset` on: a line end (CR LF)
 * is one position, a GB18030 four-byte form from 0x90 on two (a surrogate pair), all else one.
 */
void indexPositions(std::string_view bytes, std::uint32_t offset,
                    std::vector<std::uint32_t>& starts)
{
    std::size_t byte = 0;
    while (byte < bytes.size()) {
        const bool lineEnd = bytes.compare(byte, 2, "\r\n") == 0;
        const std::size_t length = lineEnd ? 2 : core::ansiCharLength(bytes, byte);
        const int positions =
            !lineEnd && length == 4 && static_cast<unsigned char>(bytes[byte]) >= 0x90 ? 2 : 1;
        for (int p = 0; p < positions; ++p)
            starts.push_back(offset + static_cast<std::uint32_t>(byte));
        byte += length;
    }
}

} // namespace

void AnsiMirror::rebuild(const QTextDocument& document)
{
    m_text.clear();
    m_byteOfPosition.clear();
    appendPositions(document, 0, textPositions(document), m_text, m_byteOfPosition);
    m_unchanged = 0;
    m_changeFrom = 0;
    m_changeTail = 0;
}

void AnsiMirror::appendPositions(const QTextDocument& document, int from, int to,
                                 core::AnsiString& bytes, std::vector<std::uint32_t>& starts) const
{
    if (from >= to)
        return;
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString piece = cursor.selectedText();
    asPlainText(piece);
    const core::AnsiString converted = fromQtLines(piece);
    const std::size_t before = starts.size();
    indexPositions(converted, static_cast<std::uint32_t>(bytes.size()), starts);
    if (static_cast<int>(starts.size() - before) != to - from) {
        // Not one index entry per position: convert position by position instead.
        starts.resize(before);
        for (int p = 0; p < piece.size(); ++p) {
            const bool pair =
                isHighSurrogate(piece[p]) && p + 1 < piece.size() && isLowSurrogate(piece[p + 1]);
            const core::AnsiString one = fromQtLines(piece.mid(p, pair ? 2 : 1));
            starts.push_back(static_cast<std::uint32_t>(bytes.size()));
            if (pair) {
                starts.push_back(static_cast<std::uint32_t>(bytes.size()));
                ++p;
            }
            bytes += one;
        }
        return;
    }
    bytes += converted;
}

void AnsiMirror::apply(const QTextDocument& document, int position, int removed, int added)
{
    const int oldPositions = positions();
    const int newPositions = textPositions(document);
    // A change of the whole document is reported with its closing paragraph end counted in.
    removed = std::min(removed, oldPositions - position);
    added = newPositions - oldPositions + removed;
    if (position < 0 || removed < 0 || added < 0 || position + added > newPositions) {
        rebuild(document);
        return;
    }
    // A surrogate pair is converted whole: the change widens to take in a pair it cuts.
    const QChar before = position > 0 ? document.characterAt(position - 1) : QChar();
    if (position > 0 && isHighSurrogate(before)) {
        --position;
        ++removed;
        ++added;
    }
    if (position + added < newPositions && isLowSurrogate(document.characterAt(position + added))) {
        ++removed;
        ++added;
    }

    const std::size_t from = position < oldPositions ? m_byteOfPosition[position] : m_text.size();
    const std::size_t to =
        position + removed < oldPositions ? m_byteOfPosition[position + removed] : m_text.size();
    core::AnsiString bytes;
    std::vector<std::uint32_t> starts;
    appendPositions(document, position, position + added, bytes, starts);

    // Qt reports an input method's change, or one of formats, over its whole paragraph: what
    // it replaced with the same bytes is no change.
    const std::size_t replaced = to - from;
    std::size_t same = 0;
    while (same < replaced && same < bytes.size() && m_text[from + same] == bytes[same])
        ++same;
    std::size_t sameEnd = 0;
    while (sameEnd < replaced - same && sameEnd < bytes.size() - same &&
           m_text[to - 1 - sameEnd] == bytes[bytes.size() - 1 - sameEnd])
        ++sameEnd;
    m_changeFrom = std::min(m_changeFrom, from + same);
    m_changeTail = std::min(m_changeTail, m_text.size() - (to - sameEnd));
    m_text.replace(from, to - from, bytes);
    const auto shift = static_cast<std::uint32_t>(bytes.size() - (to - from)); // wraps as intended
    for (auto at = m_byteOfPosition.begin() + position + removed; at != m_byteOfPosition.end();
         ++at)
        *at += shift;
    for (std::uint32_t& start : starts)
        start += static_cast<std::uint32_t>(from);
    m_byteOfPosition.erase(m_byteOfPosition.begin() + position,
                           m_byteOfPosition.begin() + position + removed);
    m_byteOfPosition.insert(m_byteOfPosition.begin() + position, starts.begin(), starts.end());
    m_unchanged = std::min(m_unchanged, from);
}

std::size_t AnsiMirror::takeUnchanged()
{
    const std::size_t unchanged = std::min(m_unchanged, m_text.size());
    m_unchanged = m_text.size();
    return unchanged;
}

core::TypedChange AnsiMirror::takeChange()
{
    // Each of the kept start and end is the text of then; where they overlap, the start wins.
    const std::size_t size = m_text.size();
    const std::size_t from = std::min({m_changeFrom, size, m_sizeAtTake});
    const std::size_t tail = std::min({m_changeTail, size - from, m_sizeAtTake - from});
    core::TypedChange change;
    change.position = from;
    change.removed = m_sizeAtTake - from - tail;
    change.added = m_text.substr(from, size - from - tail);
    m_changeFrom = size;
    m_changeTail = size;
    m_sizeAtTake = size;
    return change;
}

std::size_t AnsiMirror::byteOfPosition(int position) const
{
    return position >= 0 && position < positions() ? m_byteOfPosition[position] : m_text.size();
}

int AnsiMirror::positionOfByte(std::size_t byte) const
{
    // Both halves of a surrogate pair carry the same byte, so this never splits a pair.
    const auto at = std::lower_bound(m_byteOfPosition.begin(), m_byteOfPosition.end(), byte);
    return static_cast<int>(at - m_byteOfPosition.begin());
}

} // namespace quarvel::ui
