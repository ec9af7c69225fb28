// The hall's rows as the server sends them, checked field by field before the board sees them.
#pragma once

#include "core/reported_test.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::hall {

/** The columns, in order, that hallRowOf() reads, as a SELECT lists them. */
std::string hallRowColumns();

/** A row of the hall: the test it reports, and the server's order of arrival. */
struct HallRow
{
    core::ReportedTest row;
    std::int64_t arrival = 0;
};

/**
 * The reported test for one row of text fields (hallRowColumns()' order), or nullopt with the
 * reason in `why` when a field is not what it must be. Bytes that are no UTF-8 are shown as
 * U+FFFD, and over-long texts are cut, so that nothing a server sends can upset the board.
 */
std::optional<HallRow> hallRowOf(const std::vector<std::optional<std::string>>& fields,
                                 std::string& why);

/** The text as valid UTF-8, at most `limit` bytes, cut at a character's end. */
std::string validUtf8(const std::string& bytes, std::size_t limit);

} // namespace quarvel::hall
