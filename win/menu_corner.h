// The hall's text in the menu bar's corner, right of the menus: the Win32 window's place for
// what the Qt window shows in its menu bar's corner widget.
#pragma once

#include "window_hall.h"

#include <windows.h>

#include <string>

namespace quarvel::win {

/**
 * A menu bar entry of its own, at the bar's right end, that holds the short text; choosing it
 * shows the whole, as the Qt window's tooltip does (a menu bar has no tooltips).
 */
class MenuCorner : public HallCorner
{
public:
    /** `command` is the entry's identifier, which the window hands to chosen(). */
    MenuCorner(HWND window, HMENU bar, int command);

    /** Puts the entry in the bar with its first text (a PC with a Contest.ini only). */
    void show(const CornerText& first);
    /** The entry was chosen. */
    void chosen() const;
    /** The short text as the bar shows it, UTF-8; empty while the entry is not there. */
    const std::string& corner() const { return m_corner; }

    void showStatus(const std::string& corner, const std::string& whole) override;
    void showMessage(const std::string& text) override;

private:
    HWND m_window;
    HMENU m_bar;
    int m_command;
    bool m_shown = false;
    std::string m_corner;
    std::string m_whole;
};

} // namespace quarvel::win
