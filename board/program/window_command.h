// quarvel-board without --export or --hall-setup: the board's window.
#pragma once

#include "check_options.h"

#include <string>
#include <vector>

namespace quarvel::board {

struct WindowOptions
{
    std::string hall; ///< the organiser's connection string; empty: no hall
    std::vector<std::string> sources;
    CheckOptions check; ///< the samples and the limits each line is checked against

    bool operator==(const WindowOptions&) const = default;
};

/** Shows the board on the sources (and the hall, live) until it is closed; the exit code. */
int runWindow(const WindowOptions& options, int& argc, char** argv);

} // namespace quarvel::board
