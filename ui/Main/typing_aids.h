// The features of the desktop's input method that put a prepared text into a box at once.
#pragma once

#include <QStringList>

namespace quarvel::ui {

/**
 * The features of the running input method that commit prepared text in one go and are
 * switched on in its settings (fcitx5's clipboard history and quick phrase), by the names the
 * typist knows them by; empty when none is on, or when no input method that can be asked is
 * running. Asks over the session bus, never starting an input method that is not running.
 */
QStringList preparedTextFeatures();

} // namespace quarvel::ui
