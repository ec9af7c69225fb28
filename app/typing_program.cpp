// What every build of the typing program does between its services and the end of its loop.
#include "typing_program.h"

#include "frame/application.h"
#include "frame/dialogs.h"
#include "frame/termination_signals.h"
#include "ui/About/about_box.h"
#include "ui/Main/main_form.h"

namespace quarvel::app {

int runTypingWindow(frame::TApplication& application, const std::string& programFolder,
                    const ui::MainFormServices& services)
{
    ui::TMainForm MainForm(programFolder, services);
    application.setWindowIcon(MainForm.windowIcon()); // the task bar shows the window's icon
    // Where the desktop shows a window's icon text on its task bar button (X11's icon name),
    // it shows the application title there; the caption itself changes with each test.
    MainForm.setWindowIconText(frame::applicationTitle());
    ui::TAboutBox AboutBox;
    MainForm.setAboutBox(&AboutBox);

    // Closing the main window ends the program, whatever else is open.
    application.setMainWindow(&MainForm);
    frame::quitOnTerminationSignals(&application);
    MainForm.show();
    return application.exec();
}

} // namespace quarvel::app
