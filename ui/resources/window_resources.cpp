// Resource registration has to name the resource file outside any namespace.
#include "window_resources.h"

#include <QPixmap>
#include <QtGlobal>

#include "quarvel.xpm"

static void registerUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace quarvel::ui {

void registerWindowResources()
{
    registerUiResources();
}

QPixmap programIcon()
{
    return QPixmap(quarvel_icon);
}

} // namespace quarvel::ui
