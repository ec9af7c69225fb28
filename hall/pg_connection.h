// One connection to the contest server through libpq, and the results of its statements.
#pragma once

#include "libpq.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::hall {

class SocketWake;

/** The result of one statement, freed with it. */
class PgResult
{
public:
    explicit PgResult(PGresult* result) : m_result(result) {}
    ~PgResult() { libpq().PQclear(m_result); }
    PgResult(PgResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult& operator=(PgResult&&) = delete;

    int rows() const { return libpq().PQntuples(m_result); }
    int columns() const { return libpq().PQnfields(m_result); }
    /** A field outside the result counts as NULL: a server may send fewer than asked. */
    bool isNull(int row, int column) const
    {
        return !has(row, column) || libpq().PQgetisnull(m_result, row, column) != 0;
    }
    /** The field's bytes as the server sent them, whatever they are; empty outside the result. */
    std::string text(int row, int column) const
    {
        if (!has(row, column))
            return {};
        return std::string(libpq().PQgetvalue(m_result, row, column),
                           static_cast<std::size_t>(libpq().PQgetlength(m_result, row, column)));
    }

private:
    bool has(int row, int column) const
    {
        return row >= 0 && column >= 0 && row < rows() && column < columns();
    }

    PGresult* m_result;
};

/** Statement parameters in text form; nullopt is SQL NULL. */
using PgParams = std::vector<std::optional<std::string>>;

/**
 * How the server sends a result's values: as text, or each in its type's binary form (a
 * bytea's bytes as they are, half the size of their text; a bigint in 8 bytes, high first).
 */
enum class ResultForm
{
    text,
    binary
};

class PgConnection
{
public:
    using Keywords = std::vector<std::pair<std::string, std::string>>;
    /**
     * Connects with the connection string; `overrides` (keyword, value) take precedence over
     * it, and it over `defaults`. Throws connectionError()'s HallError; `who` names the
     * login in its message ("本座位", "组织者").
     *
     * With `stop`, a wake given for good when the connection's owner goes (it outlives the
     * connection), the connection and each statement wait on it beside the server's socket
     * and give up at once (HallError) when it is given: a thread that must be joined never
     * waits for a server that does not answer.
     */
    explicit PgConnection(const std::string& conninfo, const Keywords& overrides = {},
                          const Keywords& defaults = {}, const std::string& who = "本座位",
                          const SocketWake* stop = nullptr);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    /** Runs statements; throws HallError with the server's message when they fail. */
    PgResult exec(const std::string& sql);
    PgResult exec(const std::string& sql, const PgParams& params,
                  ResultForm form = ResultForm::text);

    /**
     * How long a statement waits for the server's answer before the connection is given up
     * as dead (HallError, Unanswered); 0, the default, waits as long as the server takes.
     * With a timeout each exec() takes one statement only.
     * A server frozen whole still takes the bytes (its kernel answers for it), so neither TCP
     * keepalives nor a user timeout notice it: only a wait for the answer does.
     */
    void setAnswerTimeout(int milliseconds) { m_answerTimeoutMs = milliseconds; }

    /** The server's code of the last failure (SQLSTATE), empty when there was none. */
    const std::string& lastState() const { return m_lastState; }
    std::string identifier(const std::string& name) const;
    std::string literal(const std::string& text) const;
    PGconn* handle() const { return m_conn; }

private:
    PgResult checked(PGresult* result);
    /** The statement sent without waiting, its last result awaited up to the answer timeout. */
    PGresult* answered(const std::string& sql, const PgParams& params, ResultForm form);

    /** Connects beside the stop, as PQconnectdbParams would without it. */
    void connectStoppably(const char* const* keywords, const char* const* values,
                          const std::string& who);

    PGconn* m_conn = nullptr;
    const SocketWake* m_stop = nullptr;
    int m_answerTimeoutMs = 0;
    std::string m_lastState;
};

} // namespace quarvel::hall
