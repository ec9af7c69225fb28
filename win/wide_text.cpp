// Conversions through the core's code page tables, one UTF-16 unit or pair per character.
#include "wide_text.h"

namespace quarvel::win {
namespace {

void appendUtf16(std::wstring& out, char32_t point)
{
    if (point >= core::kNoCharacter || (point >= 0xD800 && point <= 0xDFFF))
        point = 0xFFFD;
    if (point >= 0x10000) {
        point -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
        return;
    }
    out.push_back(static_cast<wchar_t>(point));
}

std::u16string_view asUtf16(std::wstring_view text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

} // namespace

std::wstring wideFromAnsi(std::string_view ansi)
{
    std::wstring wide;
    wide.reserve(ansi.size());
    for (const char32_t point : core::codePointsFromAnsi(ansi))
        appendUtf16(wide, point);
    return wide;
}

core::AnsiString ansiFromWide(std::wstring_view text)
{
    // A one-line box holds no line end, so the conversion of lines is the one of the text.
    return core::ansiFromUtf16Lines(asUtf16(text));
}

core::AnsiString ansiFromBoxText(std::wstring_view text)
{
    std::u16string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (unit == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            continue; // CR LF is one line end, written below as its LF
        lines.push_back(unit == L'\r' || unit == L'\v' ? u'\n' : static_cast<char16_t>(unit));
    }
    return core::ansiFromUtf16Lines(lines);
}

std::wstring boxTextFromAnsi(std::string_view ansi)
{
    std::wstring wide = wideFromAnsi(ansi);
    std::wstring box;
    box.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n')
            ++i;
        box.push_back(wide[i] == L'\n' ? L'\r' : wide[i]);
    }
    return box;
}

} // namespace quarvel::win
