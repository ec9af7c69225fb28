// The typing program as the end-to-end tests run it: the shipped program's start-up, its
// test's clocks moved ahead by the file "clock-ahead" in the program folder. Never installed.
#include "app/typing_program.h"
#include "app/typing_services.h"
#include "clock_ahead.h"
#include "core/program_folder.h"
#include "frame/application.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    quarvel::frame::TApplication application(argc, argv);
    const std::string folder = quarvel::core::programFolder();
    quarvel::testing::ClockAhead clock(folder + "clock-ahead");
    quarvel::app::TypingServices services(folder);
    quarvel::ui::MainFormServices window = services.forWindow();
    window.ticks = &clock.ticks();
    window.utc = &clock.utc();
    const int status = quarvel::app::runTypingWindow(application, folder, window);
    std::fflush(nullptr);
    std::_Exit(status);
}
