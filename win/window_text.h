// A control's caption or text in code page 936.
#pragma once

#include "wide_text.h"

#include <windows.h>

#include <string>

namespace quarvel::win {

inline core::AnsiString windowText(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return ansiFromWide(text);
}

} // namespace quarvel::win
