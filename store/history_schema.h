// The history's schema: how a file is known as ours, its version, and its migrations.
#pragma once

#include "core/ansi_text.h"
#include "core/errors.h"
#include "sqlite_database.h"

#include <cstdint>
#include <string>

namespace quarvel::store {

/** The schema this program writes and reads; an older file is migrated forward on open. */
constexpr int kHistoryVersion = 8;

/** "QTYP": marks a SQLite file as this program's history. */
constexpr std::int64_t kApplicationId = 0x51545950;

/** A SQLite file of some other program, or one without our mark. */
struct ForeignFile
{
};

/** The path as the program's messages hold it. */
core::AnsiString ansiPath(const std::string& path);

/**
 * Checks a file opened to be written is ours and current, marking an empty one and migrating
 * an older one; throws ForeignFile for another's, core::Exception for a newer one.
 */
void prepareToWrite(Database& db, const std::string& path);

/**
 * Checks a history opened to be read, refusing a file that is not one of ours or is too new;
 * returns its version, 0 for one being made (its first tables not yet committed). Never
 * migrates: an older file is read as it is.
 */
std::int64_t openToRead(Database& db, const std::string& path);

/** The board's error for a history it cannot read, with the reason. */
core::Exception unreadable(const std::string& path, const std::string& reason);
/** The same for SQLite's failure, its reason said in the program's language. */
core::Exception unreadable(const std::string& path, const SqliteError& error);

/** Whether the file has the table (an older version may not). */
bool hasTable(Database& db, const std::string& table);

} // namespace quarvel::store
