// The seat's login: its password file looked at first, then libpq with the hall's keepalives.
#include "seat_connection.h"

#include "hall_error.h"
#include "hall_schema.h"
#include "login_pacing.h"
#include "password_file.h"
#include "pg_connection.h"

namespace quarvel::hall {

void requireSeatFiles(const ContestSettings& settings)
{
    // Said before libpq passes over the file and the server blames the password.
    if (const std::string problem = passwordFileProblem(settings.passwordFile, settings.seat);
        !problem.empty())
        throw HallError(problem, HallError::Kind::Settings);
}

std::unique_ptr<PgConnection> connectSeat(const ContestSettings& settings)
{
    requireSeatFiles(settings);
    auto connection = std::make_unique<PgConnection>(
        settings.server,
        PgConnection::Keywords{{"user", settings.seat},
                               {"passfile", settings.passwordFile},
                               {"application_name", "quarvel-typing " + settings.seat}},
        // A server that vanishes without a word is noticed within seconds, not minutes.
        // A login queued behind a whole hall's is waited for rather than given up and tried
        // again, which would only lengthen the queue.
        PgConnection::Keywords{{"connect_timeout", std::to_string(kSeatLoginTimeoutSeconds)},
                               {"keepalives_idle", "5"},
                               {"keepalives_interval", "2"},
                               {"keepalives_count", "3"},
                               {"tcp_user_timeout", "10000"}});
    connection->setAnswerTimeout(kSeatAnswerTimeoutMs);
    requireHallSchema(*connection);
    return connection;
}

} // namespace quarvel::hall
