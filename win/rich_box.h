// What both rich edit boxes share: their creation, their text as the box holds it, their font.
#pragma once

#include <windows.h>

#include <string>

namespace quarvel::win {

/**
 * A rich edit box (Msftedit's class) as a child of `parent`: multi-line, word-wrapped, no
 * scroll bars, with the Songti font of the design at 12 points. No drop target is ever
 * registered for it: nothing dragged lands in a box, and nothing is dragged out of one.
 */
HWND createRichBox(HWND parent, int id, bool plainText);

/** The box's whole text: paragraphs end in CR, as the box counts its character positions. */
std::wstring richBoxText(HWND box);

/** Sets the size of every character of the box, and of what is typed next; 0: the default size. */
void setRichBoxPoints(HWND box, int points);

/** Throws away what an input method holds open over the box, committing none of it. */
void cancelComposition(HWND box);

/** Moves the focus on from a box as Tab (or Shift+Tab) does in the rest of the window. */
void tabFromBox(HWND box);

} // namespace quarvel::win
