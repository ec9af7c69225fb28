// A described field as the hall's statements take it: its value as a parameter, its type as a
// cast.
#pragma once

#include "core/record_field.h"

#include <optional>
#include <string>

namespace quarvel::hall {

/** The value as the text libpq sends for a field of `type`; none for a NULL. */
std::optional<std::string> parameterOf(const core::FieldValue& value, core::FieldType type);

/** The server's type that a parameter of `type` is cast to: "bigint" for a whole number. */
const char* serverTypeOf(core::FieldType type);

} // namespace quarvel::hall
