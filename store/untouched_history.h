// A history opened to be read only, writing nothing beside it (no -shm, no -wal).
#pragma once

#include "sqlite_database.h"

#include <memory>
#include <string>

namespace quarvel::store {

/**
 * Opens a history so that nothing is written beside it, whatever the folder allows (a
 * read-only stick, a folder of another group):
 * - with the -shm of a program that has it open (or had, until it was killed), through that
 *   program's own shared memory, as its other readers do;
 * - with a -wal but no -shm (the two copied from a PC), from a private copy of both, where
 *   SQLite may rebuild its index of the -wal;
 * - otherwise the file alone, as an unchanging one: SQLite then makes no -shm for it.
 */
class UntouchedHistory
{
public:
    explicit UntouchedHistory(const std::string& path);
    ~UntouchedHistory();
    UntouchedHistory(const UntouchedHistory&) = delete;
    UntouchedHistory& operator=(const UntouchedHistory&) = delete;

    Database& database() { return *m_database; }
    /** True when a -wal lies beside the file (its newest tests may be in it). */
    bool hasWal() const { return m_hasWal; }

private:
    std::string m_copyFolder; ///< the private copy's folder, removed with it; empty without
    std::unique_ptr<Database> m_database;
    bool m_hasWal = false;
};

} // namespace quarvel::store
