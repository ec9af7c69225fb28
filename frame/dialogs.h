// The message box and the error box that every handler reports through.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>

class QWidget;

namespace quarvel::frame {

/** "Quarvel打字测试软件 V1.0": the caption of every message box and error box. */
QString applicationTitle();
/** Another program of the package (the results board) captions its boxes with its own name. */
void setApplicationTitle(const QString& title);

/** Shows the program's boxes; tests put their own in place so that no test waits on a dialog. */
class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;
    /** The message box: modal, no icon, one "OK"; returns when it is closed. */
    virtual void message(const QString& text) = 0;
    /** The error box: the error icon, one OK; the text already carries its full stop. */
    virtual void error(const QString& text) = 0;
    /** A question with one button per choice; the index pressed, or -1 when closed. */
    virtual int choice(const QString& text, const QStringList& choices) = 0;
};

/** The presenter in use: the standard boxes unless a test has set its own. */
DialogPresenter& dialogs();
/** Puts a presenter in place; nullptr restores the standard boxes. */
void setDialogPresenter(DialogPresenter* presenter);

/** Shows the message box and waits until it is closed. */
void ShowMessage(const QString& text);

/** Asks a question with one button per choice; the index pressed, or -1 when closed. */
int AskChoice(const QString& text, const QStringList& choices);

/** The error box's text: a full stop is added when the last character sorts after ".". */
QString errorBoxText(const QString& message);

/** Reports an error that left a handler; the silent abort reports nothing. */
void reportError(const std::exception& error);

} // namespace quarvel::frame
