// Bytes go in bytea's hex form and numbers in the shortest text that reads back the same, so
// that nothing a field holds is changed on its way.
#include "field_parameter.h"

#include "bytea_text.h"

#include <charconv>

namespace quarvel::hall {

std::optional<std::string> parameterOf(const core::FieldValue& value, core::FieldType type)
{
    if (const auto* bytes = std::get_if<std::string>(&value);
        bytes && type == core::FieldType::Bytes)
        return byteaHex(*bytes);
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value)) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, *real).ptr;
        return std::string(text, end);
    }
    return std::nullopt;
}

const char* serverTypeOf(core::FieldType type)
{
    switch (type) {
    case core::FieldType::Text:
        return "text";
    case core::FieldType::Bytes:
        return "bytea";
    case core::FieldType::Integer:
        return "bigint";
    case core::FieldType::Real:
        return "double precision";
    }
    return "text";
}

} // namespace quarvel::hall
