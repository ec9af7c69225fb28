#include "drawn_icons_style.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace quarvel::ui {

namespace {

/** Two chevrons pointing right (or down), in the text colour, as the base style's arrows. */
QIcon drawnExtensionIcon(bool vertical)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    if (vertical) {
        painter.translate(16, 0);
        painter.rotate(90);
    }
    for (qreal left : {4.0, 9.0})
        painter.drawPolyline(QPolygonF({{left, 4.0}, {left + 3.5, 8.0}, {left, 12.0}}));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

TDrawnIconsStyle::TDrawnIconsStyle() : QProxyStyle() {}

QIcon TDrawnIconsStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                     const QWidget* widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton)
        return drawnExtensionIcon(false);
    if (standardIcon == SP_ToolBarVerticalExtensionButton)
        return drawnExtensionIcon(true);
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

} // namespace quarvel::ui
