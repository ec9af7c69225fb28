// The board's window in the program's frame, its Qt dialogs in the program's language.
#include "window_command.h"

#include "board/window/board_window.h"
#include "board/window/hall_round_service.h"
#include "frame/application.h"
#include "frame/dialogs.h"

#include <QCheckBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace quarvel::board {

int runWindow(const WindowOptions& options, int& argc, char** argv)
{
    frame::TApplication application(argc, argv);
    frame::setApplicationTitle(QStringLiteral("成绩榜 - Quarvel打字测试软件"));
    // The file and print dialogs speak the program's language, whatever the desktop's.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    BoardWindow window;
    // The check's settings before the sources, so that they are read and checked once.
    if (options.check.speedLimit != kDefaultSpeedLimit)
        window.setSpeedLimit(options.check.speedLimit);
    if (!options.check.samples.empty())
        window.setSamplesFolder(options.check.samples);
    window.verifiedOnlyChoice().setChecked(options.check.verifiedOnly);
    window.addSources(options.sources);
    if (!options.hall.empty()) {
        window.showHall(options.hall);
        // The rounds' panel and each race view talk to the server on a connection of their own.
        window.setRoundServices(
            [hall = options.hall] { return std::make_unique<HallRoundService>(hall); });
    }
    window.show();
    return application.exec();
}

} // namespace quarvel::board
