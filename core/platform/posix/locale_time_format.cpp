// The long time format of the environment's LC_TIME locale, from the C library's settings.
#include "core/clock_text.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace quarvel::core {

TimeFormat timeFormatFromLocale()
{
    locale_t locale = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        locale = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    const std::string codeset = ::nl_langinfo_l(CODESET, locale);
    auto toAnsi = [&](const char* text) {
        return codeset == "UTF-8" ? ansiFromUtf8(text) : AnsiString(text);
    };
    TimeFormat format = timeFormatFromStrftime(toAnsi(::nl_langinfo_l(T_FMT, locale)),
                                               toAnsi(::nl_langinfo_l(AM_STR, locale)),
                                               toAnsi(::nl_langinfo_l(PM_STR, locale)));
    ::freelocale(locale);
    return format;
}

} // namespace quarvel::core
