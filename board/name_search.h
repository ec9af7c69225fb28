// Finding a typed part of a name the way an organiser means it: "zhang" finds Zhang and Ｚｈａｎｇ.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::board {

/**
 * A name (UTF-8) made comparable for searching: full-width forms as their ASCII letters,
 * digits and signs, the ideographic space as a space, then every letter upper case.
 */
std::u32string searchForm(std::string_view utf8);

/** True when `name` holds `part`, both compared in searchForm; an empty part is in every name. */
bool nameHolds(std::string_view name, const std::u32string& partInSearchForm);

} // namespace quarvel::board
