// The long time format of the user's locale, from the settings Windows keeps for it.
#include "core/clock_text.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <string>

namespace quarvel::core {
namespace {

std::string localeSetting(LCTYPE setting)
{
    wchar_t value[128] = {};
    const int length =
        ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, setting, value, sizeof value / sizeof value[0]);
    return length > 1 ? platform::utf8FromWide(std::wstring_view(value, length - 1))
                      : std::string();
}

/**
 * The picture Windows gives ("H:mm:ss", "tt h:mm:ss") as the strftime format the clock is
 * built from: H and HH are the 24-hour clock, h and hh the 12-hour one, t and tt the marker;
 * text in single quotes stands as it is.
 */
std::string strftimeFromPicture(std::string_view picture)
{
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        if (c == '\'') {
            const std::size_t close = picture.find('\'', i + 1);
            const std::size_t end = close == std::string_view::npos ? picture.size() : close;
            for (const char literal : picture.substr(i + 1, end - i - 1))
                out += literal == '%' ? std::string("%%") : std::string(1, literal);
            i = end + 1;
            continue;
        }
        if (c == 'H')
            out += run >= 2 ? "%H" : "%k";
        else if (c == 'h')
            out += run >= 2 ? "%I" : "%l";
        else if (c == 'm')
            out += "%M";
        else if (c == 's')
            out += "%S";
        else if (c == 't')
            out += "%p";
        else if (c == '%')
            out += std::string(run * 2, '%');
        else
            out += std::string(run, c);
        i += run;
    }
    return out;
}

} // namespace

TimeFormat timeFormatFromLocale()
{
    return timeFormatFromStrftime(
        ansiFromUtf8(strftimeFromPicture(localeSetting(LOCALE_STIMEFORMAT))),
        ansiFromUtf8(localeSetting(LOCALE_S1159)), ansiFromUtf8(localeSetting(LOCALE_S2359)));
}

} // namespace quarvel::core
