// The window layer's edge: code page 936 text to and from the UTF-16 that Win32 controls hold.
#pragma once

#include "core/ansi_text.h"

#include <string>
#include <string_view>

namespace quarvel::win {

/**
 * Code page 936 text as a control shows it; CR LF stays CR LF. A byte that forms no character
 * shows as U+FFFD. The core's own tables convert, so that both windows read and write the same
 * bytes for the same characters.
 */
std::wstring wideFromAnsi(std::string_view ansi);

/** A control's text in code page 936; characters outside GBK keep their GB18030 form. */
core::AnsiString ansiFromWide(std::wstring_view text);

/**
 * A rich edit box's text in code page 936 with CR LF line ends: the box ends a paragraph with
 * CR and a line within it with VT (Shift+Enter), and either is a line end of the typed text.
 */
core::AnsiString ansiFromBoxText(std::wstring_view text);

/** Code page 936 text with CR LF line ends as a rich edit box holds it, paragraphs ended by CR. */
std::wstring boxTextFromAnsi(std::string_view ansi);

} // namespace quarvel::win
