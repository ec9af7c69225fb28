// quarvel-board's command line: which command it asks for, with its options checked.
#pragma once

#include "export_command.h"
#include "hall_setup_command.h"
#include "round_command.h"
#include "window_command.h"

#include <string>
#include <variant>
#include <vector>

namespace quarvel::board {

struct ShowHelp
{
    bool operator==(const ShowHelp&) const = default;
};

struct ShowVersion
{
    bool operator==(const ShowVersion&) const = default;
};

/** A command line that asks for nothing the board can do: what is wrong, naming the argument. */
struct CommandLineError
{
    std::string message; ///< UTF-8

    bool operator==(const CommandLineError&) const = default;
};

using BoardCommand = std::variant<WindowOptions, ExportOptions, HallSetupOptions, ShowHelp,
                                  ShowVersion, CommandLineError, RoundOptions>;

/**
 * The command of the arguments (the program's name left out). The arguments are bytes, and
 * every value and source comes back as the same bytes, whatever their encoding. Looks at the
 * file system only to see that --seats names a file. A first argument "round" starts a round
 * command (round_command.h); a source of that name is written ./round.
 */
BoardCommand boardCommandOf(const std::vector<std::string>& arguments);

/** The usage, as shown with an error. */
std::string boardUsage();

/** The usage and every option with what it does, for --help. */
std::string boardHelp();

/** The program's name and version, for --version. */
std::string boardVersion();

} // namespace quarvel::board
