// Qt's own interfaces for line edits and text boxes carry an editable-text interface through
// which an AT-SPI client can replace any box's text, a read-only one's too. These carry
// the text interface alone; they are found before Qt's, a factory installed later being
// asked first.
#include "read_only_accessible.h"

#include "rich_edit.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace quarvel::ui {
namespace {

/** The text, caret and selection of a line edit or a plain-text box, never changed. */
class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReadOnlyTextAccessible(QWidget* box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type); // never the editable-text interface
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = plainBox() != nullptr;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return allText();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text, const QString&) override {}

    // QAccessibleTextInterface: reading.
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = allText();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(allText().size()); }
    int cursorPosition() const override
    {
        if (const QLineEdit* line = lineBox())
            return line->cursorPosition();
        return plainBox()->textCursor().position();
    }
    int selectionCount() const override
    {
        int start = 0;
        int end = 0;
        selection(0, &start, &end);
        return start == end ? 0 : 1;
    }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
        if (selectionIndex != 0)
            return;
        if (const QLineEdit* line = lineBox()) {
            if (line->hasSelectedText()) {
                *startOffset = line->selectionStart();
                *endOffset = line->selectionEnd();
            }
            return;
        }
        const QTextCursor cursor = plainBox()->textCursor();
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    QRect characterRect(int offset) const override
    {
        if (const QPlainTextEdit* plain = plainBox()) {
            QTextCursor cursor(plain->document());
            cursor.setPosition(std::clamp(offset, 0, characterCount()));
            const QRect r = plain->cursorRect(cursor);
            return QRect(plain->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        // A line edit tells no character's place: the box as a whole stands for each.
        const QLineEdit* line = lineBox();
        return QRect(line->mapToGlobal(QPoint(0, 0)), line->size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        if (const QPlainTextEdit* plain = plainBox())
            return plain->cursorForPosition(plain->viewport()->mapFromGlobal(point)).position();
        auto* line = const_cast<QLineEdit*>(lineBox()); // Qt's call is not marked const
        return line->cursorPositionAt(line->mapFromGlobal(point));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

    // What would move the caret or the selection is not offered either.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}

private:
    const QLineEdit* lineBox() const { return qobject_cast<const QLineEdit*>(object()); }
    const QPlainTextEdit* plainBox() const { return qobject_cast<const QPlainTextEdit*>(object()); }
    QString allText() const
    {
        if (const QLineEdit* line = lineBox())
            return line->text();
        return plainBox()->toPlainText();
    }
};

QAccessibleInterface* readOnlyTextFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(TRichEdit::staticMetaObject.className()) ||
        className == QLatin1String("QLineEdit"))
        return new ReadOnlyTextAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installReadOnlyAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(readOnlyTextFactory);
}

} // namespace quarvel::ui
