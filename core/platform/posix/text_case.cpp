// Upper case through the C library's Unicode tables, independent of the user's locale.
#include "core/text_case.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace quarvel::core {
namespace {

/** The C.UTF-8 locale (built into glibc): its character classes cover all of Unicode. */
locale_t unicodeLocale()
{
    static const locale_t locale = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        return made ? made : ::newlocale(LC_CTYPE_MASK, "C.utf8", locale_t{});
    }();
    return locale;
}

char32_t upper(char32_t cp, locale_t locale)
{
    if (cp < 0x80)
        return cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp;
    if (cp > 0x10FFFF || !locale)
        return cp;
    return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(cp), locale));
}

} // namespace

std::u32string upperCased(std::u32string_view codePoints)
{
    const locale_t locale = unicodeLocale();
    std::u32string out(codePoints);
    for (char32_t& cp : out)
        cp = upper(cp, locale);
    return out;
}

} // namespace quarvel::core
