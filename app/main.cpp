// Start-up: the application, the services, the main window (its About box built when first
// asked for), then the event loop.
#include "core/program_folder.h"
#include "frame/application.h"
#include "typing_program.h"
#include "typing_services.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    quarvel::frame::TApplication application(argc, argv);
    const std::string folder = quarvel::core::programFolder();
    // Built before the window and gone after it: the window's test hands its results on to
    // the hall link, which sends from the history.
    quarvel::app::TypingServices services(folder);
    const int status = quarvel::app::runTypingWindow(application, folder, services.forWindow());
    // The program ends here and now. Whatever a test left running is in the journal (written
    // as the loop ended), every record is written before its finish returns, and a contest
    // sender still waiting on a server that does not answer is not waited for: what it had
    // not yet marked sent goes at the next start, and the server takes each test once.
    std::fflush(nullptr);
    std::_Exit(status);
}
