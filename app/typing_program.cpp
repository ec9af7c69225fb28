// What every build of the typing program does between its services and the end of its loop.
#include "typing_program.h"

#include "frame/application.h"
#include "frame/dialogs.h"
#include "frame/termination_signals.h"
#include "ui/About/about_box.h"
#include "ui/Main/main_form.h"
#include "ui/resources/drawn_icons_style.h"

#include <functional>
#include <memory>

namespace quarvel::app {

int runTypingWindow(frame::TApplication& application, const std::string& programFolder,
                    const ui::MainFormServices& services)
{
    std::unique_ptr<ui::TAboutBox> AboutBox;        // outlives the window that shows it
    application.setStyle(new ui::TDrawnIconsStyle); // the application owns it
    ui::TMainForm MainForm(programFolder, services);
    application.setWindowIcon(MainForm.windowIcon()); // the task bar shows the window's icon
    // Where the desktop shows a window's icon text on its task bar button (X11's icon name),
    // it shows the application title there; the caption itself changes with each test.
    MainForm.setWindowIconText(frame::applicationTitle());
    MainForm.setAboutBox(std::function<QWidget*()>([&AboutBox] {
        AboutBox = std::make_unique<ui::TAboutBox>();
        return AboutBox.get();
    }));

    // Closing the main window ends the program, whatever else is open.
    application.setMainWindow(&MainForm);
    frame::quitOnTerminationSignals(&application);
    MainForm.show();
    return application.exec();
}

} // namespace quarvel::app
