// The window layer's edge: code page 936 text to and from Qt's Unicode strings.
#pragma once

#include "core/ansi_text.h"

#include <QString>

#include <string_view>

namespace quarvel::ui {

/** Code page 936 text as Qt shows it. */
inline QString toQt(const core::AnsiString& ansi)
{
    return QString::fromStdString(core::utf8FromAnsi(ansi));
}

/** Qt text in code page 936; characters outside GBK keep their GB18030 form. */
inline core::AnsiString fromQt(const QString& text)
{
    return core::ansiFromUtf8(text.toStdString());
}

/** A text box's plain text (lines ending in LF) in code page 936 with CR LF line ends. */
inline core::AnsiString fromQtLines(const QString& text)
{
    return core::ansiFromUtf16Lines(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

} // namespace quarvel::ui
