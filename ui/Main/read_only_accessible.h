// What assistive technology sees of the window's text boxes: every text read, none written.
#pragma once

namespace quarvel::ui {

/**
 * Makes the accessibility interface of every line edit and rich-text box of the program one
 * that reads the text (screen readers read on) but offers no way to write it: text comes
 * into a box through the keyboard and the input method alone. Call once, after the
 * application object exists and before any window is shown; later calls do nothing.
 */
void installReadOnlyAccessibility();

} // namespace quarvel::ui
