// One connection that listens for arrivals and reads what is new by its arrival number; a
// quiet spell reads anyway, so that a signal lost in a reconnect costs seconds, not rows.
#include "hall_listener.h"

#include "hall_error.h"
#include "hall_schema.h"
#include "live_records.h"
#include "pg_connection.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>

namespace quarvel::hall {

namespace {

constexpr int kQuietReadMs = 5000;
/**
 * The least time between two reads, however many notices come: any login of the server may
 * notify on the hall's channel, and one seat's flood must not become a read a notice.
 */
constexpr std::chrono::milliseconds kLeastBetweenReads{1000};

/**
 * Where the reading stands: the snapshot of the last read. Every row it could see was read
 * then; what may come since are the rows of transactions it could not see, those still
 * running then (a few, however long one of them stays open) and those begun after. So a
 * seat that holds a transaction open costs each read nothing but its own rows, once.
 */
struct ReadPosition
{
    std::string xmax = "0";     ///< the first transaction the last read could not see
    std::string running = "{}"; ///< those below it still running then, as an xid8[]
};

/** pg_snapshot's text, "xmin:xmax:xip,xip,...", as the position it leaves. */
ReadPosition positionOf(const std::string& snapshot)
{
    const std::size_t first = snapshot.find(':');
    const std::size_t second = snapshot.find(':', first == std::string::npos ? 0 : first + 1);
    if (first == std::string::npos || second == std::string::npos)
        throw HallError("比赛服务器的快照无法读取: " + validUtf8(snapshot, 80));
    ReadPosition position;
    position.xmax = snapshot.substr(first + 1, second - first - 1);
    position.running = "{" + snapshot.substr(second + 1) + "}";
    return position;
}

/** Which row could not be read, and why: its seat, its arrival number and its id. */
std::string unreadableNote(const std::vector<std::optional<std::string>>& fields,
                           const std::string& why)
{
    const auto field = [&](std::size_t i, std::size_t limit) {
        return i < fields.size() && fields[i] ? validUtf8(*fields[i], limit) : std::string("?");
    };
    return "座位 " + field(0, 40) + " 的一条成绩 (到达编号 " + field(13, 20) + ", 编号 " +
           field(1, 36) + ") 无法读取: " + why;
}

void readNew(PgConnection& connection, ReadPosition& position, HallUpdate& update)
{
    connection.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const ReadPosition next =
        positionOf(connection.exec("SELECT pg_current_snapshot()::text").text(0, 0));
    PgResult result = connection.exec("SELECT " + hallRowColumns() +
                                          " FROM quarvel_hall.results WHERE inserted_by >= $1::xid8"
                                          " OR inserted_by = ANY ($2::xid8[]) ORDER BY arrival",
                                      PgParams{position.xmax, position.running});
    connection.exec("COMMIT");
    update.fetched += static_cast<std::size_t>(result.rows());
    std::vector<HallRow> rows;
    std::vector<std::string> seats;
    for (int r = 0; r < result.rows(); ++r) {
        std::vector<std::optional<std::string>> fields;
        for (int c = 0; c < result.columns(); ++c)
            fields.push_back(result.isNull(r, c) ? std::nullopt : std::optional(result.text(r, c)));
        std::string why;
        if (std::optional<HallRow> row = hallRowOf(fields, why)) {
            rows.push_back(std::move(*row));
            seats.push_back(fields[0].value_or(""));
        } else {
            update.notes.push_back(unreadableNote(fields, why));
        }
    }
    // Read after the rows: a result's live record is complete before the result goes in.
    readLiveRecords(connection, rows, seats);
    std::move(rows.begin(), rows.end(), std::back_inserter(update.rows));
    position = next;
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

HallUpdate readHallOnce(const std::string& conninfo)
{
    PgConnection connection(conninfo, {{"application_name", "quarvel-board"}},
                            {{"connect_timeout", "20"}}, "组织者");
    requireHallSchema(connection);
    ReadPosition position;
    HallUpdate update;
    readNew(connection, position, update);
    update.silentSeats = silentSeats(connection);
    return update;
}

HallListener::HallListener(std::string conninfo, Delivery deliver)
    : m_conninfo(std::move(conninfo)), m_deliver(std::move(deliver))
{
    m_thread = std::thread([this] { run(); });
}

HallListener::~HallListener()
{
    m_stopping = true;
    m_stop.give();
    m_thread.join();
}

bool HallListener::rest(int milliseconds)
{
    if (!m_stopping)
        m_stop.wait(-1, milliseconds);
    return !m_stopping;
}

void HallListener::run()
{
    ReadPosition position;
    std::vector<std::string> silent;
    bool first = true;
    std::string problem;
    while (!m_stopping) {
        try {
            // Behind a whole hall's logins after a restart: waited for, not given up on.
            PgConnection connection(m_conninfo, {{"application_name", "quarvel-board"}},
                                    {{"connect_timeout", "20"}}, "组织者", &m_stop);
            requireHallSchema(connection);
            connection.exec("LISTEN quarvel_hall");
            for (bool announced = true; !m_stopping;) {
                if (announced) {
                    // The position moves on only once the rows read are delivered: a connection
                    // lost between the read and the delivery loses the update, so the next read
                    // must take its rows again.
                    ReadPosition next = position;
                    HallUpdate update;
                    readNew(connection, next, update);
                    update.silentSeats = silentSeats(connection);
                    if (first || !problem.empty() || !update.rows.empty() ||
                        !update.notes.empty() || update.silentSeats != silent) {
                        first = false;
                        problem.clear();
                        silent = update.silentSeats;
                        m_deliver(std::move(update));
                    }
                    position = std::move(next);
                    m_reads.fetch_add(1, std::memory_order_relaxed);
                }
                // Waits for a signal, or the stop. A notice says only that something may have
                // come (its payload is anyone's): the notices of a second are one read, after
                // the second.
                using Clock = std::chrono::steady_clock;
                const auto readAt = Clock::now();
                const auto quietReadAt = readAt + std::chrono::milliseconds(kQuietReadMs);
                announced = false;
                while (!m_stopping) {
                    const auto now = Clock::now();
                    if ((announced && now >= readAt + kLeastBetweenReads) || now >= quietReadAt)
                        break;
                    const auto wakeAt = announced ? readAt + kLeastBetweenReads : quietReadAt;
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now);
                    const SocketWake::Waited waited = m_stop.wait(
                        libpq().PQsocket(connection.handle()),
                        static_cast<int>(std::clamp<long long>(left.count(), 1, 60'000)));
                    if (waited.woken)
                        break; // the stop, which stays given for every wait after it
                    if (!waited.socketReady)
                        continue; // the time is up, or the wait was cut short: the clock says
                    if (libpq().PQconsumeInput(connection.handle()) == 0)
                        throw HallError(
                            connectionFailure(libpq().PQerrorMessage(connection.handle())));
                    while (PGnotify* notify = libpq().PQnotifies(connection.handle())) {
                        announced = true;
                        libpq().PQfreemem(notify);
                    }
                }
                announced = true; // the quiet read, or what the signal announced
            }
        } catch (const std::exception& error) {
            if (m_stopping)
                break; // the stop, not the server: no one is left to be told
            // A HallError says what failed; anything else is a server's answer that makes no
            // sense, which must not end the board either.
            const std::string what =
                dynamic_cast<const HallError*>(&error)
                    ? std::string(error.what())
                    : "比赛服务器的回答无法使用 (" + std::string(error.what()) + ")";
            if (problem != what) {
                problem = what;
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
