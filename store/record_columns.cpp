// The four kinds of field on SQLite's terms: text, blob, integer and real, NULL for none.
#include "record_columns.h"

namespace quarvel::store {

void bindValue(Statement& statement, int index, core::FieldType type, const core::FieldValue& value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        statement.bindNull(index);
        return;
    }
    switch (type) {
    case core::FieldType::Text:
        statement.bind(index, std::get<std::string>(value));
        break;
    case core::FieldType::Bytes:
        statement.bindBlob(index, std::get<std::string>(value));
        break;
    case core::FieldType::Integer:
        statement.bind(index, std::get<std::int64_t>(value));
        break;
    case core::FieldType::Real:
        statement.bind(index, std::get<double>(value));
        break;
    }
}

core::FieldValue valueAt(const Statement& statement, int column, core::FieldType type)
{
    if (statement.isNull(column))
        return {};
    switch (type) {
    case core::FieldType::Text:
    case core::FieldType::Bytes:
        return statement.text(column);
    case core::FieldType::Integer:
        return statement.integer(column);
    case core::FieldType::Real:
        return statement.real(column);
    }
    return {};
}

std::string placeholders(std::size_t count)
{
    std::string marks;
    for (std::size_t i = 0; i < count; ++i)
        marks += i == 0 ? "?" : ",?";
    return marks;
}

} // namespace quarvel::store
