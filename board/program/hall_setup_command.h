// quarvel-board --hall-setup: the organiser's command that sets up a contest hall.
#pragma once

#include <set>
#include <string>

namespace quarvel::board {

struct HallSetupOptions
{
    std::string conninfo; ///< the organiser's login
    std::string seats;    ///< the seat list's file
    std::string out;
    std::string pcServer;
    std::string since;
    std::set<std::string> newPasswords;

    bool operator==(const HallSetupOptions&) const = default;
};

/** Runs the set-up, saying what it did on stdout and what failed on stderr; the exit code. */
int runHallSetup(const HallSetupOptions& options);

} // namespace quarvel::board
