// Errors are exceptions; this is where they end.
#include "application.h"

#include "dialogs.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <exception>
#include <stdexcept>

namespace quarvel::frame {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("quarvel-typing"));
    setApplicationVersion(QStringLiteral("1.0"));
    // The texts Qt brings (a line edit's menu, the file and print dialogs) in the window's
    // language; every text of the program's own is written in it already. Where the
    // translation is not installed, Qt's English stays.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

void TApplication::setMainWindow(QWidget* mainWindow)
{
    m_mainWindow = mainWindow;
    setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        const bool handled = QApplication::notify(receiver, event);
        // The window may refuse the close (a test running, the typist not sure), and may ask
        // in a box of its own while the close is handled: the program ends once the close is
        // taken, whatever ran in between. exit(), not quit(): quit() would ask every window
        // to close once more.
        if (receiver == m_mainWindow && event->type() == QEvent::Close && event->isAccepted())
            exit(0);
        return handled;
    } catch (const std::exception& error) {
        reportError(error);
    } catch (...) {
        reportError(std::runtime_error("Unknown error"));
    }
    return true;
}

} // namespace quarvel::frame
