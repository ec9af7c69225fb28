// Why the contest hall could not be reached or used, in words for the typist and the organiser.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvel::hall {

/** A failure of the hall, its message in UTF-8 Chinese, ready to be shown. */
class HallError : public std::runtime_error
{
public:
    /** Whether the server was not reached at all, answered and said no, or was not tried. */
    enum class Kind
    {
        Unreachable,
        Unanswered, ///< reached, and then silent: a server (or its machine) that hangs
        Refused,
        Settings ///< this PC's own files are at fault
    };

    explicit HallError(const std::string& message, Kind kind = Kind::Refused)
        : std::runtime_error(message), m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

/**
 * The message for a failed connection, from libpq's own (English) words; `who` names the
 * login whose name or password the server turned away.
 */
std::string connectionFailure(const std::string& libpqMessage, const std::string& who = "本座位");

/** The error for a failed connection: its message, and whether the server answered at all. */
HallError connectionError(const std::string& libpqMessage, const std::string& who = "本座位");

} // namespace quarvel::hall
