// The common start and end of two texts: what lies between them is the change.
#include "typed_change.h"

#include <algorithm>

namespace quarvel::core {

TypedChange changeBetween(std::string_view before, std::string_view after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    const std::size_t start = static_cast<std::size_t>(
        std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(shorter),
                      after.begin())
            .first -
        before.begin());
    std::size_t end = 0;
    while (end < shorter - start &&
           before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    TypedChange change;
    change.position = start;
    change.removed = before.size() - start - end;
    change.added = AnsiString(after.substr(start, after.size() - start - end));
    return change;
}

} // namespace quarvel::core
