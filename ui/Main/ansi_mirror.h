// A text document's plain text in code page 936, kept up to date change by change.
#pragma once

#include "core/ansi_text.h"
#include "core/typed_change.h"

#include <cstdint>
#include <vector>

class QTextDocument;

namespace quarvel::ui {

/**
 * The document's text as toPlainText() gives it, in code page 936 with CR LF line ends, and
 * the byte at which each document position starts. A change converts what it added, not the
 * whole text, so that a keystroke costs the same at any length typed.
 */
class AnsiMirror
{
public:
    /** Reads the whole document again. */
    void rebuild(const QTextDocument& document);

    /**
     * Takes in one change, as QTextDocument::contentsChange reports it: `removed` positions at
     * `position` replaced by `added`. The document is read as it is after the change.
     */
    void apply(const QTextDocument& document, int position, int removed, int added);

    const core::AnsiString& text() const { return m_text; }

    /**
     * How many of the first bytes are as they were at the previous call: the text's size when
     * nothing changed. Every call starts a new count.
     */
    std::size_t takeUnchanged();

    /**
     * The change since the previous call, in bytes: the span of the text of then replaced and
     * what replaced it, however many changes came between. Every call starts anew.
     */
    core::TypedChange takeChange();

    /** The byte at which the character at a position starts; the text's size at its end. */
    std::size_t byteOfPosition(int position) const;

    /** The first position whose character starts at or after the byte. */
    int positionOfByte(std::size_t byte) const;

    /** Positions the text covers: the document's characters but its closing paragraph end. */
    int positions() const { return static_cast<int>(m_byteOfPosition.size()); }

private:
    /** Appends the code page 936 form of positions [from, to) and the bytes they start at. */
    void appendPositions(const QTextDocument& document, int from, int to, core::AnsiString& bytes,
                         std::vector<std::uint32_t>& starts) const;

    core::AnsiString m_text;
    /** Byte offset of the character at each position; both halves of a surrogate pair share it. */
    std::vector<std::uint32_t> m_byteOfPosition;
    std::size_t m_unchanged = 0;
    // Since the last takeChange: the bytes before the first change and after the last are
    // the text of then, whose size that was.
    std::size_t m_changeFrom = 0;
    std::size_t m_changeTail = 0;
    std::size_t m_sizeAtTake = 0;
};

} // namespace quarvel::ui
