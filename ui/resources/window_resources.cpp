// Resource registration has to name the resource file outside any namespace.
#include "window_resources.h"

#include <QtGlobal>

static void registerUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace quarvel::ui {

void registerWindowResources()
{
    registerUiResources();
}

} // namespace quarvel::ui
