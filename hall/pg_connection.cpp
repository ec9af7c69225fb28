// The libpq calls behind PgConnection: connection, statements, quoting.
#include "pg_connection.h"

#include "hall_error.h"
#include "libpq_path.h"
#include "socket_wait.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace quarvel::hall {

namespace {

/** What a statement or a connection stopped by its owner says; no one is left to read it. */
HallError stopped()
{
    return HallError("与比赛服务器的连接已停止", HallError::Kind::Unreachable);
}

/** The connection's connect_timeout in milliseconds, as libpq reads it; 0: none. */
int connectTimeoutMs(PGconn* conn)
{
    const Libpq& pq = libpq();
    int timeoutMs = 0;
    // PQconninfo() gives the settings the connection really uses, wherever they came from, in an
    // array the caller must free. A connect_timeout of 1 becomes 1000 here and 2000 on return;
    // zero, a negative or a non-number means no limit.
    if (PQconninfoOption* options = pq.PQconninfo(conn)) {
        for (const PQconninfoOption* o = options; o->keyword; ++o)
            if (std::string_view(o->keyword) == "connect_timeout" && o->val)
                timeoutMs = std::max(0, std::atoi(o->val)) * 1000;
        pq.PQconninfoFree(options);
    }
    // libpq takes a timeout below two seconds as two.
    return timeoutMs > 0 ? std::max(timeoutMs, 2000) : 0;
}

} // namespace

// Either leaves an open connection in m_conn or throws. The destructor does not run for an object
// whose constructor threw, so each failing path has to call PQfinish() itself.
PgConnection::PgConnection(const std::string& conninfo, const Keywords& overrides,
                           const Keywords& defaults, const std::string& who, const SocketWake* stop)
    : m_stop(stop)
{
    // Later keywords win: the defaults, then the string, then what must hold whatever it says.
    // Each file is named in the form libpq's file calls open.
    const auto opened = [](const Keywords& given) {
        Keywords result = given;
        for (auto& [keyword, value] : result)
            if (isLibpqFileKeyword(keyword))
                value = libpqPath(value);
        return result;
    };
    // These three own the text that the pointer arrays below borrow through c_str(), so they must
    // stay alive and unchanged until the connect call returns.
    const Keywords before = opened(defaults);
    const std::string string = withLibpqPaths(conninfo);
    const Keywords after = opened(overrides);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : before) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    // The whole connection string travels as dbname. The final argument 1 of the connect call
    // makes libpq expand it at this position, which is what places its settings between the
    // defaults and the overrides.
    keywords.push_back("dbname");
    values.push_back(string.c_str());
    for (const auto& [keyword, value] : after) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    // libpq finds the end of the arrays by a null keyword, not by a count.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    if (m_stop != nullptr) {
        connectStoppably(keywords.data(), values.data(), who);
        return;
    }
    m_conn = libpq().PQconnectdbParams(keywords.data(), values.data(), 1);
    if (m_conn == nullptr)
        throw connectionError("out of memory", who);
    if (libpq().PQstatus(m_conn) != CONNECTION_OK) {
        // Copied first, because PQfinish() frees the buffer the message lies in.
        const std::string message = libpq().PQerrorMessage(m_conn);
        libpq().PQfinish(m_conn);
        m_conn = nullptr;
        throw connectionError(message, who);
    }
    // The server's notices ("already a member" and the like) are no one's business here.
    libpq().PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

// Does the work of PQconnectdbParams() in steps, so that m_stop can interrupt the waits between
// them.
void PgConnection::connectStoppably(const char* const* keywords, const char* const* values,
                                    const std::string& who)
{
    const Libpq& pq = libpq();
    m_conn = pq.PQconnectStartParams(keywords, values, 1);
    if (m_conn == nullptr)
        throw connectionError("out of memory", who);
    const auto fail = [&](const std::string& message) {
        pq.PQfinish(m_conn);
        m_conn = nullptr;
        return connectionError(message, who);
    };
    if (pq.PQstatus(m_conn) == CONNECTION_BAD)
        throw fail(pq.PQerrorMessage(m_conn));
    const int timeoutMs = connectTimeoutMs(m_conn);
    // Set once, so a single limit covers the whole login, however many addresses libpq tries. With
    // timeoutMs at 0 it is not consulted, since wait stays -1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // libpq requires the first wait to be for writing, before PQconnectPoll() has been called at
    // all.
    for (PostgresPollingStatusType polling = PGRES_POLLING_WRITING; polling != PGRES_POLLING_OK;) {
        if (polling == PGRES_POLLING_FAILED)
            throw fail(pq.PQerrorMessage(m_conn));
        int wait = -1;
        // Rounded up: with 0.4 ms left the wait is 1 ms. Rounded down it would be 0, and the loop
        // would spin until the deadline.
        if (timeoutMs > 0)
            wait = static_cast<int>(
                std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(
                                           deadline - std::chrono::steady_clock::now())
                                           .count()));
        // The socket is asked for anew at each turn, as libpq may close it and open another
        // between polls.
        const SocketWake::Waited waited = m_stop->wait(
            pq.PQsocket(m_conn), wait,
            polling == PGRES_POLLING_READING ? SocketNeed::readable : SocketNeed::writable);
        if (waited.woken) {
            pq.PQfinish(m_conn);
            m_conn = nullptr;
            throw stopped();
        }
        // A wait that failed is libpq's to report, at its next step.
        if (!waited.socketReady && wait >= 0 && std::chrono::steady_clock::now() >= deadline)
            throw fail("timeout expired");
        polling = pq.PQconnectPoll(m_conn);
    }
    libpq().PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection()
{
    libpq().PQfinish(m_conn);
}

// Takes over raw, which may be null: libpq then reports a fatal error, and m_lastState becomes
// empty. After a failure m_lastState holds the SQLSTATE, after a success nothing.
PgResult PgConnection::checked(PGresult* raw)
{
    PgResult result(raw);
    const ExecStatusType status = libpq().PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        m_lastState.clear();
        return result;
    }
    const char* state = raw ? libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    m_lastState = state ? state : "";
    std::string message = libpq().PQerrorMessage(m_conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    // Tells a broken connection from a statement the server refused; after the latter the
    // connection can still be used.
    if (libpq().PQstatus(m_conn) != CONNECTION_OK)
        throw connectionError(message);
    throw HallError("比赛服务器拒绝了请求 (" + message + ")");
}

PgResult PgConnection::exec(const std::string& sql)
{
    // PQexec() cannot be interrupted, so a time limit or a stop needs answered(). That one sends
    // by the extended protocol, which takes a single statement, while PQexec() also accepts
    // several separated by semicolons.
    if (m_answerTimeoutMs > 0 || m_stop != nullptr)
        return checked(answered(sql, {}, ResultForm::text));
    return checked(libpq().PQexec(m_conn, sql.c_str()));
}

PgResult PgConnection::exec(const std::string& sql, const PgParams& params, ResultForm form)
{
    if (m_answerTimeoutMs > 0 || m_stop != nullptr)
        return checked(answered(sql, params, form));
    std::vector<const char*> values;
    values.reserve(params.size());
    // An empty optional becomes a null pointer, which libpq sends as SQL NULL; an empty string
    // stays an empty string.
    for (const auto& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    return checked(libpq().PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr,
                                        form == ResultForm::binary ? 1 : 0));
}

// Sends the statement and waits for its results, returning the last one for the caller to own, or
// the first fatal error. When a wait throws, the statement is still in progress on m_conn, and
// libpq accepts no new send until its results are read.
PGresult* PgConnection::answered(const std::string& sql, const PgParams& params, ResultForm form)
{
    const Libpq& pq = libpq();
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    const auto lost = [&] { return connectionError(pq.PQerrorMessage(m_conn)); };
    if (pq.PQsendQueryParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr,
                             form == ResultForm::binary ? 1 : 0) == 0)
        throw lost();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_answerTimeoutMs);
    const auto wait = [&](bool orWritable) {
        // Rounded down, so less than a millisecond left counts as 0: no wait is made and the time
        // is up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const SocketNeed need = orWritable ? SocketNeed::readableOrWritable : SocketNeed::readable;
        // Without an answer timeout (a stop only), as long as the server takes.
        const int timeout =
            m_answerTimeoutMs > 0 ? static_cast<int>(std::max<long long>(0, left.count())) : -1;
        SocketWake::Waited waited;
        if (timeout != 0 && m_stop != nullptr)
            waited = m_stop->wait(pq.PQsocket(m_conn), timeout, need);
        else if (timeout != 0)
            waited.socketReady = waitForSocket(pq.PQsocket(m_conn), orWritable, timeout) > 0;
        if (waited.woken)
            throw stopped();
        // A wait cut short (a signal) is tried again, up to the answer's time.
        if (!waited.socketReady && m_answerTimeoutMs > 0 &&
            (timeout == 0 || std::chrono::steady_clock::now() >= deadline))
            throw HallError("比赛服务器没有回应 (" + std::to_string(m_answerTimeoutMs / 1000) +
                                " 秒内没有回答)",
                            HallError::Kind::Unanswered);
    };
    // PQflush() gives 1 while part of the statement is unsent. Input is read meanwhile, because a
    // server blocked on its own output may stop reading ours.
    for (int flushed; (flushed = pq.PQflush(m_conn)) != 0;) {
        if (flushed < 0)
            throw lost();
        wait(true);
        if (pq.PQconsumeInput(m_conn) == 0)
            throw lost();
    }
    PGresult* last = nullptr;
    for (;;) {
        // PQgetResult() would block while libpq is busy, out of reach of both the timeout and the
        // stop.
        while (pq.PQisBusy(m_conn)) {
            wait(false);
            if (pq.PQconsumeInput(m_conn) == 0) {
                pq.PQclear(last);
                throw lost();
            }
        }
        PGresult* next = pq.PQgetResult(m_conn);
        // Null marks the statement's end, and libpq must be read up to it before it takes another.
        if (next == nullptr)
            return last;
        // The last result says how it went; an error before it is the one to keep.
        if (last != nullptr && pq.PQresultStatus(last) == PGRES_FATAL_ERROR) {
            pq.PQclear(next);
            continue;
        }
        pq.PQclear(last);
        last = next;
    }
}

namespace {

/** libpq's quoted text, freed; a null one is libpq's failure, reported. */
std::string taken(PGconn* conn, char* quoted)
{
    if (quoted == nullptr)
        throw HallError("比赛服务器拒绝了请求 (" + std::string(libpq().PQerrorMessage(conn)) + ")");
    std::string result = quoted;
    libpq().PQfreemem(quoted);
    return result;
}

} // namespace

// Quoted for use as a name, with inner double quotes doubled: A"1 becomes "A""1". The connection
// is needed for its character encoding.
std::string PgConnection::identifier(const std::string& name) const
{
    return taken(m_conn, libpq().PQescapeIdentifier(m_conn, name.c_str(), name.size()));
}

// Quoted for use as a value: it's becomes 'it''s'. Not interchangeable with identifier(), whose
// double quotes make the server look for a name.
std::string PgConnection::literal(const std::string& text) const
{
    return taken(m_conn, libpq().PQescapeLiteral(m_conn, text.c_str(), text.size()));
}

} // namespace quarvel::hall
