// The window layer's resources (the program icon).
#pragma once

namespace quarvel::ui {

/** Registers the resources; a static library's are not registered by themselves. */
void registerWindowResources();

} // namespace quarvel::ui
