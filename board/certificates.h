// Certificates for the first places of a ranking: who, which place, with what score, when.
#pragma once

#include "board_lines.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::board {

/** One certificate's figures, texts UTF-8. */
struct Certificate
{
    std::string name;
    int place = 0;
    std::int64_t score = 0;
    std::string date; ///< the test's local date, "YYYY-MM-DD"; empty where the line has none

    bool operator==(const Certificate&) const = default;
};

/**
 * The certificates of the lines placed within the first `places` places, in the ranking's
 * order: a place shared at the last is shared by a certificate each, as the ranking shares it.
 */
std::vector<Certificate> certificatesOf(const BoardLines& lines, const std::vector<int>& placed,
                                        int places);

} // namespace quarvel::board
