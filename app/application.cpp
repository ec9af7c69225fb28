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
    if (watched == m_mainWindow && event->type() == QEvent::Close && event->isAccepted())
        QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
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
