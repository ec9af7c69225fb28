// The window layer's edge: code page 936 text to and from Qt's Unicode strings.
#pragma once

#include "core/ansi_text.h"

#include <QString>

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

} // namespace quarvel::ui
