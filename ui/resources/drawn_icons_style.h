// The window's style with the few icons it needs at the start drawn, not read from files.
#pragma once

#include <QProxyStyle>

namespace quarvel::ui {

/**
 * The application's style as it is, but for the menu bar's extension button: the base style
 * reads that icon from a PNG resource when the menu bar is built, and reading any image file
 * has Qt load every image format plugin (and libjpeg) to learn which one reads it. That cost
 * the start about a megabyte for an icon shown only when the menu bar does not fit.
 */
class TDrawnIconsStyle : public QProxyStyle
{
public:
    TDrawnIconsStyle();
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};

} // namespace quarvel::ui
