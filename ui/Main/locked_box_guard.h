// Keeps a read-only line edit shut to input methods and drops as well as to keys.
#pragma once

#include <QObject>

class QLineEdit;

namespace quarvel::ui {

/**
 * Watches a line edit: while it is read-only, no input method sees it (no pre-edit, no
 * candidate window, no commit, no clipboard history of the input method), nothing dropped on
 * it lands, and nothing is copied out of it. Qt's read-only line edit refuses keys but
 * still takes an input method's commit.
 */
class LockedBoxGuard : public QObject
{
    Q_OBJECT

public:
    /** Guards `box` for as long as both live; the guard is the box's child. */
    static void guard(QLineEdit* box);

    /** Tells the input method that `box` changed between locked and open. */
    static void lockChanged(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace quarvel::ui
