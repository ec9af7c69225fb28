// quarvel-board round ...: the organiser's commands for the hall's contest rounds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarvel::board {

enum class RoundAction
{
    Create, ///< round create --title T --sample FILE --minutes N [--start ...] [--roster FILE]
    End,    ///< round end ID
    Extend, ///< round extend ID --minutes N
    List    ///< round list
};

struct RoundOptions
{
    RoundAction action = RoundAction::List;
    std::string conninfo; ///< --hall: the organiser's login
    std::string roundId;  ///< end and extend
    std::string title;    ///< create
    std::string sample;   ///< create: the sample file's path
    int minutes = 0;      ///< create: the length; extend: the minutes added
    /** create: the start in milliseconds since 1970 UTC; none is now. */
    std::optional<std::int64_t> startsAtMs;
    std::string roster; ///< create: the roster CSV's path; empty: no roster

    bool operator==(const RoundOptions&) const = default;
};

/** A line that asks for no round command: what is wrong, naming the argument (UTF-8). */
struct RoundLineError
{
    std::string message;
};

/**
 * The round command of the arguments after "round"; looks at the file system only to see that
 * --sample and --roster name files.
 */
std::variant<RoundOptions, RoundLineError> roundCommandOf(const std::vector<std::string>& given);

/** The usage lines of the round commands. */
std::string roundUsage();

/** Runs the command, saying what it did on stdout and what failed on stderr; the exit code. */
int runRound(const RoundOptions& options);

} // namespace quarvel::board
