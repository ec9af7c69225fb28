// Start-up: the common controls, the services, the main window, the hidden About box, then the
// event loop.
#include "about_box.h"
#include "core/program_files.h"
#include "core/program_folder.h"
#include "dialogs.h"
#include "main_window.h"
#include "store/history_journal.h"
#include "store/history_store.h"
#include "win_event_loop.h"
#include "window_hall.h"

#include <commctrl.h>
#include <windows.h>

#include <exception>
#include <memory>
#include <string>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int show)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS |
                                                       ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        const std::string folder = quarvel::core::programFolder();
        // Built before the window and gone after it: History.db beside Note.ini, as on Linux.
        const std::string historyPath = quarvel::core::ProgramFiles(folder).historyPath();
        quarvel::store::HistoryStore history(historyPath);
        quarvel::store::HistoryJournal journal(historyPath);
        // The contest hall's sender and round watcher report through the window's loop; they
        // go before it, the window before them.
        quarvel::win::WinEventLoop loop;
        const std::unique_ptr<quarvel::win::WindowHall> hall =
            quarvel::win::openWindowHall(loop, folder, historyPath);
        quarvel::win::TMainForm MainForm(folder, {history, journal, hall.get()});
        quarvel::win::TAboutBox AboutBox;
        MainForm.setAboutBox(&AboutBox);
        MainForm.show(show);

        // Closing the main window ends the program, whatever else is open.
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (AboutBox.navigate(message) || MainForm.navigate(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return 0;
    } catch (const std::exception& error) {
        quarvel::win::reportError(error);
        return 1;
    }
}
