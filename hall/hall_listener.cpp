// One connection that listens for arrivals and reads what is new by its arrival number; a
// quiet spell reads anyway, so that a signal lost in a reconnect costs seconds, not rows.
#include "hall_listener.h"

#include "hall_error.h"
#include "hall_schema.h"
#include "pg_connection.h"

#include <poll.h>

#include <charconv>

#include <chrono>
#include <memory>
#include <thread>

namespace quarvel::hall {

namespace {

constexpr int kRowsAtOnce = 5000;
constexpr int kQuietReadMs = 5000;

void readNew(PgConnection& connection, std::int64_t& last, HallUpdate& update)
{
    PgResult result = connection.exec(std::string("SELECT ") + kHallRowColumns +
                                          " FROM quarvel_hall.results WHERE arrival > $1"
                                          " ORDER BY arrival LIMIT " +
                                          std::to_string(kRowsAtOnce),
                                      PgParams{std::to_string(last)});
    for (int r = 0; r < result.rows(); ++r) {
        std::vector<std::optional<std::string>> fields;
        for (int c = 0; c < result.columns(); ++c)
            fields.push_back(result.isNull(r, c) ? std::nullopt
                                                 : std::optional(result.text(r, c)));
        std::string why;
        std::optional<HallRow> row = hallRowOf(fields, why);
        if (row) {
            last = std::max(last, row->arrival);
            update.rows.push_back(std::move(*row));
        } else {
            update.notes.push_back("服务器发来的一条成绩无法读取 (" + why + ")");
            // Its place in the order is still passed, so that it is not read again.
            std::int64_t arrival = 0;
            if (fields.size() > 13 && fields[13] &&
                std::from_chars(fields[13]->data(), fields[13]->data() + fields[13]->size(),
                                arrival).ec == std::errc())
                last = std::max(last, arrival);
        }
    }
    if (result.rows() == kRowsAtOnce)
        readNew(connection, last, update);
}

std::vector<std::string> silentSeats(PgConnection& connection)
{
    PgResult result = connection.exec(
        "SELECT seat FROM quarvel_hall.seats s WHERE NOT EXISTS"
        " (SELECT 1 FROM quarvel_hall.results r WHERE r.seat = s.seat) ORDER BY seat");
    std::vector<std::string> seats;
    for (int r = 0; r < result.rows(); ++r)
        seats.push_back(validUtf8(result.text(r, 0), 40));
    return seats;
}

} // namespace

HallListener::HallListener(std::string conninfo, Delivery deliver)
    : m_conninfo(std::move(conninfo)), m_deliver(std::move(deliver)), m_thread([this] { run(); })
{
}

HallListener::~HallListener()
{
    m_stopping = true;
    m_thread.join();
}

bool HallListener::rest(int milliseconds)
{
    for (int slept = 0; slept < milliseconds && !m_stopping; slept += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !m_stopping;
}

void HallListener::run()
{
    std::int64_t last = 0;
    std::vector<std::string> silent;
    bool first = true;
    std::string problem;
    while (!m_stopping) {
        try {
            PgConnection connection(m_conninfo, {{"application_name", "quarvel-board"}},
                                    {{"connect_timeout", "5"}});
            requireHallSchema(connection);
            connection.exec("LISTEN quarvel_hall");
            for (bool announced = true; !m_stopping;) {
                if (announced) {
                    HallUpdate update;
                    readNew(connection, last, update);
                    update.silentSeats = silentSeats(connection);
                    if (first || !problem.empty() || !update.rows.empty() ||
                        !update.notes.empty() || update.silentSeats != silent) {
                        first = false;
                        problem.clear();
                        silent = update.silentSeats;
                        m_deliver(std::move(update));
                    }
                }
                // Waits for a signal, waking often enough to stop when asked.
                announced = false;
                for (int waited = 0; waited < kQuietReadMs && !announced && !m_stopping;
                     waited += 200) {
                    pollfd socket{PQsocket(connection.handle()), POLLIN, 0};
                    if (::poll(&socket, 1, 200) < 0)
                        break;
                    if (PQconsumeInput(connection.handle()) == 0)
                        throw HallError(connectionFailure(PQerrorMessage(connection.handle())));
                    while (PGnotify* notify = PQnotifies(connection.handle())) {
                        announced = true;
                        PQfreemem(notify);
                    }
                }
                announced = true; // the quiet read, or what the signal announced
            }
        } catch (const HallError& error) {
            if (problem != error.what()) {
                problem = error.what();
                HallUpdate update;
                update.problem = problem;
                update.silentSeats = silent;
                m_deliver(std::move(update));
            }
            rest(2000);
        }
    }
}

} // namespace quarvel::hall
