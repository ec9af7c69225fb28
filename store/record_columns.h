// A record's table of fields turned into the columns of a statement, its bindings and its reads.
#pragma once

#include "core/record_field.h"
#include "sqlite_database.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvel::store {

/** Binds the value at the 1-based `index` as its field's type keeps it. */
void bindValue(Statement& statement, int index, core::FieldType type,
               const core::FieldValue& value);
/** The value of the 0-based `column` as its field's type reads it; NULL as std::monostate. */
core::FieldValue valueAt(const Statement& statement, int column, core::FieldType type);

/** The columns' names, "id, name, ...", in the table's order. */
template <typename Record>
std::string columnNames(std::span<const core::RecordField<Record>> fields)
{
    std::string names;
    for (const core::RecordField<Record>& field : fields)
        names += (names.empty() ? "" : ", ") + std::string(field.column);
    return names;
}

/**
 * What a SELECT takes for the fields of a history of `version`, in the table's order: a column
 * the version does not have yet reads as its field's `before`; with `use`, a field not used so
 * reads as NULL, its record's empty value.
 */
template <typename Record>
std::string selectedColumns(std::span<const core::RecordField<Record>> fields, std::int64_t version,
                            unsigned use = 0)
{
    std::string columns;
    for (const core::RecordField<Record>& field : fields) {
        const char* column = field.column;
        if (use != 0 && (field.uses & use) == 0)
            column = "NULL";
        else if (version < field.sinceVersion)
            column = field.before;
        columns += (columns.empty() ? "" : ", ") + std::string(column);
    }
    return columns;
}

/** The same, every field read but those whose columns are `leftOut`, which read as NULL. */
template <typename Record>
std::string selectedColumnsBut(std::span<const core::RecordField<Record>> fields,
                               std::int64_t version, std::span<const std::string_view> leftOut)
{
    std::string columns;
    for (const core::RecordField<Record>& field : fields) {
        const char* column = field.column;
        if (std::find(leftOut.begin(), leftOut.end(), std::string_view(column)) != leftOut.end())
            column = "NULL";
        else if (version < field.sinceVersion)
            column = field.before;
        columns += (columns.empty() ? "" : ", ") + std::string(column);
    }
    return columns;
}

/** "?,?,?", one for each field. */
std::string placeholders(std::size_t count);

/** Binds each field of the record at 1, 2, ... in the table's order. */
template <typename Record>
void bindRecord(Statement& statement, std::span<const core::RecordField<Record>> fields,
                const Record& record)
{
    int index = 1;
    for (const core::RecordField<Record>& field : fields)
        bindValue(statement, index++, field.type, field.get(record));
}

/** The record of the statement's current row, which selected the fields in the table's order. */
template <typename Record>
Record recordAt(const Statement& statement, std::span<const core::RecordField<Record>> fields)
{
    Record record;
    int column = 0;
    for (const core::RecordField<Record>& field : fields)
        field.set(record, valueAt(statement, column++, field.type));
    return record;
}

} // namespace quarvel::store
