// Why the contest hall could not be reached or used, in words for the typist and the organiser.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvel::hall {

/** A failure of the hall, its message in UTF-8 Chinese, ready to be shown. */
class HallError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** The message for a failed connection, from libpq's own (English) words. */
std::string connectionFailure(const std::string& libpqMessage);

} // namespace quarvel::hall
