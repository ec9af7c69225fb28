// A thin owner of a SQLite connection and its statements: every failure becomes an exception.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel::store {

/** A SQLite call that failed, with its result code and SQLite's own text. */
class SqliteError : public std::runtime_error
{
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }
    /** The file is no database, or a damaged one. */
    bool damaged() const
    {
        const int primary = m_code & 0xFF;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    }

private:
    int m_code;
};

class Statement;

class Database
{
public:
    enum class Mode
    {
        ReadOnly,
        /** Read only, as a file nobody changes while it is open: no locks, no -shm, no -wal. */
        Unchanging,
        ReadWrite,
        Create ///< read and write, the file made where missing
    };
    /** Opens the file; waits up to `busyMs` for other writers. */
    Database(const std::string& path, Mode mode, int busyMs = 5000);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(const char* sql);
    std::int64_t integer(const char* sql);
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(int code) const;

private:
    sqlite3* m_db = nullptr;
};

/** One prepared statement; bind with 1-based indexes, step until it returns false. */
class Statement
{
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, std::string_view text);
    /** Bytes kept as they are: code page 936 text is no UTF-8. */
    void bindBlob(int index, std::string_view bytes);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bindNull(int index);
    bool step();
    /** Ready to step again with new bindings. */
    void reset();

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    Database& m_db;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace quarvel::store
