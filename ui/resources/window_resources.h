// The window layer's resources (the program icon).
#pragma once

class QPixmap;

namespace quarvel::ui {

/**
 * The program icon, read from the XPM compiled in: a file name would have Qt's image reader
 * load every image format plugin (and libjpeg) at the start to find who reads it.
 */
QPixmap programIcon();

/** Registers the resources; a static library's are not registered by themselves. */
void registerWindowResources();

} // namespace quarvel::ui
