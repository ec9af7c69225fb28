// Width first, then case: Ｚ becomes Z, which upper-casing then meets with z.
#include "name_search.h"

#include "core/text_case.h"
#include "core/unicode_text.h"

namespace quarvel::board {

std::u32string searchForm(std::string_view utf8)
{
    std::u32string codePoints = core::codePointsFromUtf8(utf8);
    for (char32_t& cp : codePoints) {
        if (cp >= 0xFF01 && cp <= 0xFF5E)
            cp -= 0xFEE0;
        else if (cp == 0x3000)
            cp = U' ';
    }
    return core::upperCased(codePoints);
}

bool nameHolds(std::string_view name, const std::u32string& partInSearchForm)
{
    if (partInSearchForm.empty())
        return true;
    return searchForm(name).find(partInSearchForm) != std::u32string::npos;
}

} // namespace quarvel::board
