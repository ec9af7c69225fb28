// Errors are exceptions; this is where they end.
#include "application.h"

#include "dialogs.h"

#include <QEvent>
#include <QWidget>

#include <exception>
#include <stdexcept>

namespace quarvel::app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("quarvel-typing"));
    setApplicationVersion(QStringLiteral("1.0"));
}

void TApplication::setMainWindow(QWidget* mainWindow)
{
    m_mainWindow = mainWindow;
    setQuitOnLastWindowClosed(false);
    mainWindow->installEventFilter(this);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    // The window may still refuse the close (a test running, the typist not sure): the program
    // ends only once the window is really gone.
    if (watched == m_mainWindow && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_mainWindow->isVisible())
                    quit();
            },
            Qt::QueuedConnection);
    return QApplication::eventFilter(watched, event);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportError(error);
    } catch (...) {
        reportError(std::runtime_error("Unknown error"));
    }
    return true;
}

} // namespace quarvel::app
