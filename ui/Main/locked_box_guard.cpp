// An input method asks a box whether it takes text (ImEnabled) and sends its text as
// QInputMethodEvent: a locked box answers no and drops what comes all the same.
#include "locked_box_guard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace quarvel::ui {

void LockedBoxGuard::guard(QLineEdit* box)
{
    box->installEventFilter(new LockedBoxGuard(box));
}

void LockedBoxGuard::lockChanged(QLineEdit* box)
{
    if (!box->hasFocus())
        return; // the next focus asks anew
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    // Whatever was open is dropped before the input method hears that the box is shut.
    inputMethod->reset();
    inputMethod->update(Qt::ImEnabled | Qt::ImHints);
}

bool LockedBoxGuard::eventFilter(QObject* watched, QEvent* event)
{
    const auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || !box->isReadOnly())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::InputMethodQuery: {
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        // Answered here alone: an input method that sees no box to write to stays away.
        if (query->queries() & Qt::ImEnabled)
            query->setValue(Qt::ImEnabled, false);
        query->accept();
        return true;
    }
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        // A copy from a locked box would land in an input method's clipboard history.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quarvel::ui
