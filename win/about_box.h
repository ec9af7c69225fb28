// The About box: a modeless dialog, hidden until it is shown and hidden again when closed.
#pragma once

#include <windows.h>

namespace quarvel::win {

/** The About box, created hidden at start-up; OK, Enter or Esc hides it again. */
class TAboutBox
{
public:
    TAboutBox();
    ~TAboutBox();
    TAboutBox(const TAboutBox&) = delete;
    TAboutBox& operator=(const TAboutBox&) = delete;

    HWND handle() const { return m_box; }
    /** Shows the box centred on the screen, without waiting for it to close. */
    void show();
    void OKButtonClick();
    /** The box's keyboard handling (Enter, Esc); true when it took the message. */
    bool navigate(MSG& message);

private:
    static INT_PTR CALLBACK dialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();

    HWND m_box = nullptr;
    HFONT m_font = nullptr;
};

} // namespace quarvel::win
