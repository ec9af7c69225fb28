// quarvel-board: the results board.
//   quarvel-board [SOURCES...]                                        the board's window
//   quarvel-board --export FILE.{csv,xlsx,pdf} [--best] [--gbk] [--title TEXT] [SOURCES...]
//   quarvel-board --hall CONNINFO [--export ...] [SOURCES...]       a contest hall, live
//   quarvel-board --hall-setup CONNINFO --seats FILE --out FOLDER [--pc-server CONNINFO]
//                 [--since 2026-12-16T08:00:00Z] [--new-password SEAT...]
//   quarvel-board round create --title T --sample FILE --minutes N [--start now|UTC]
//                 [--roster FILE.csv] --hall CONNINFO
//   quarvel-board round end ID --hall CONNINFO | round extend ID --minutes N --hall CONNINFO
//   quarvel-board round list --hall CONNINFO
//   quarvel-board --help | --version
// Sources are results files (Note.ini) and history databases, merged. The export takes the
// ranking (each name's latest test per source, or with --best its best), with no window.
// --hall adds a contest server's results (CONNINFO logs in as the organiser); --hall-setup
// makes the server's tables and a login per seat, and writes each seat's Contest.ini and
// password file into FOLDER/<seat>/; round creates, ends, extends and lists the hall's contest
// rounds. A command line the board cannot follow is refused with
// the argument at fault and the usage, exit code 2; each command says its own failures.
#include "board_command_line.h"
#include "export_command.h"
#include "hall_setup_command.h"
#include "window_command.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace quarvel;

int main(int argc, char** argv)
{
    const board::BoardCommand command =
        board::boardCommandOf(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<board::CommandLineError>(&command)) {
        std::fprintf(stderr, "quarvel-board: %s\n%s", error->message.c_str(),
                     board::boardUsage().c_str());
        return 2;
    }
    if (std::holds_alternative<board::ShowHelp>(command)) {
        std::fputs(board::boardHelp().c_str(), stdout);
        return 0;
    }
    if (std::holds_alternative<board::ShowVersion>(command)) {
        std::fputs(board::boardVersion().c_str(), stdout);
        return 0;
    }
    if (const auto* options = std::get_if<board::HallSetupOptions>(&command))
        return board::runHallSetup(*options);
    if (const auto* options = std::get_if<board::RoundOptions>(&command))
        return board::runRound(*options);
    if (const auto* options = std::get_if<board::ExportOptions>(&command))
        return board::runExport(*options, argc, argv);
    return board::runWindow(std::get<board::WindowOptions>(command), argc, argv);
}
