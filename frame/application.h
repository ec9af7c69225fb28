// The application object: one place where every error that leaves a handler is reported.
#pragma once

#include <QApplication>

namespace quarvel::frame {

/**
 * Delivers events as QApplication does, and reports any error that escapes an event handler
 * or a timer tick in the error box (the silent abort silently); then the loop goes on.
 */
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    /** Makes `mainWindow` the main window: once it has closed, the event loop ends. */
    void setMainWindow(QWidget* mainWindow);

private:
    QWidget* m_mainWindow = nullptr;
};

} // namespace quarvel::frame
