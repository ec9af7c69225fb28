// The main window: its Win32 controls, its element adapter and the binding of its events.
#pragma once

#include "core/ansi_text.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace quarvel::core {
class Clock;
class ProgramFiles;
class TestHistory;
class TestJournal;
class TypingTest;
struct TypedChange;
} // namespace quarvel::core

namespace quarvel::pc {
class TestRun;
} // namespace quarvel::pc

namespace quarvel::win {

class LockedEdit;
class MenuCorner;
class SampleBox;
class TAboutBox;
class TypingBox;
class WinElements;
class WindowHall;

/** The controls of the main window, under the names of its design. */
struct MainControls
{
    HWND window = nullptr;
    HMENU MainMenu1 = nullptr;
    HMENU N1 = nullptr;
    HWND Edit1 = nullptr, Button1 = nullptr, CheckBox1 = nullptr, MaskEdit3 = nullptr,
         UpDown3 = nullptr;
    HWND MaskEdit2 = nullptr, UpDown2 = nullptr, MaskEdit1 = nullptr, UpDown1 = nullptr;
    HWND srzs = nullptr, jczs = nullptr, cwzs = nullptr, szdf = nullptr, SetTime = nullptr,
         UsedTime = nullptr;
    std::unique_ptr<SampleBox> RichEdit1;
    std::unique_ptr<TypingBox> RichEdit2;
    std::unique_ptr<LockedEdit> Edit1Lock;
    std::unique_ptr<LockedEdit> MaskEdit1Lock;
    bool timerActive = false;
};

/** Menu commands and control identifiers of the main window. */
enum MainCommand : int
{
    kN2 = 101,
    kN5,
    kN3,
    kN7,
    kEdit1 = 201,
    kButton1,
    kCheckBox1,
    kMaskEdit3,
    kUpDown3,
    kRichEdit1,
    kMaskEdit2,
    kUpDown2,
    kMaskEdit1,
    kUpDown1,
    kRichEdit2,
    kHallStatus = 301,
    kTimer1 = 1
};

/**
 * The services the window's test works with, built by the start-up before the window and
 * outliving it; a window test passes its own.
 */
struct MainFormServices
{
    core::TestHistory& history; ///< where finished tests go
    core::TestJournal& journal; ///< where a running test is saved as it goes
    WindowHall* hall = nullptr; ///< the contest hall, its sending and rounds; none: no hall
};

/** The program's working window. */
class TMainForm
{
public:
    /**
     * `programFolder` ends with the path separator and holds the sample texts, the notice text
     * and the results file; `services` outlive the window; `clock` draws the random sample (the
     * system clock when none is given).
     */
    TMainForm(const std::string& programFolder, MainFormServices services,
              const core::Clock* clock = nullptr);
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    HWND handle() const { return m_controls.window; }
    /** Shows the window centred on the screen; its show event follows from the event loop. */
    void show(int how);
    /** The box that N6Click shows; the start-up owns it. */
    void setAboutBox(TAboutBox* aboutBox) { m_aboutBox = aboutBox; }
    /** The window's keyboard navigation (Tab between the controls); true when it took the message.
     */
    bool navigate(MSG& message);

    // Event handlers, named after the element and the event.
    void FormShow();
    void Button1Click();
    void RichEdit1KeyPress(char& key);
    void RichEdit2Change();
    /** An input-method commit too long to be typing was kept out of the typing box. */
    void RichEdit2CommitRefused(std::size_t byte, const core::AnsiString& commit);
    /** A change no keyboard paid for: true keeps it out (a contest hall), counted. */
    bool RichEdit2Unpaid(const core::TypedChange& change);
    void MaskEdit1Change();
    void UpDown2Changing(HWND sender, int newPosition);
    void Timer1Timer();
    void N2Click();
    void N5Click();
    void N3Click();
    void N6Click();

    MainControls& controls() { return m_controls; }
    /** The hall's text in the menu bar's corner; null without a hall. */
    const MenuCorner* hallCorner() const { return m_corner.get(); }
    core::TypingTest& typingTest() { return *m_test; }
    /**
     * The session ends (a logout, a shutdown): as a kill -TERM ends the Linux program, without
     * asking, the test saved as it stands to be offered at the next start.
     */
    void endSession();
    /** Sets a label's text and sizes the label to it, as the design's labels size themselves. */
    void setLabelText(HWND label, const std::wstring& text);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    HWND child(const wchar_t* className, const std::wstring& text, DWORD style, int x, int y,
               int width, int height, int id, bool inPanel2 = false);
    HWND label(const std::wstring& text, int x, int y, int width, int height, bool inPanel2);
    /** A length of the design (at 96 pixels per inch) in the screen's pixels. */
    int px(int design) const { return MulDiv(design, m_dpi, 96); }
    /** The window's font at the screen's pixels per inch: SimSun, 13 pixels of the design. */
    void makeWindowFont();
    /** The screen's pixels per inch changed (another monitor, another setting). */
    void rescale(int dpi, const RECT& suggested);
    void layout();
    void paintPanels();
    void command(int id, int code);
    LRESULT notify(const NMHDR& header);
    LRESULT labelColours(HDC dc, HWND label);
    /** Closing asks first during a test; true when the window may close. */
    bool mayClose();
    // The splitter between the two boxes.
    bool onSplitter(int y) const;
    void dragSplitter(int y);
    void snapSplitter();

    MainControls m_controls;
    std::unique_ptr<core::Clock> m_systemClock;
    std::unique_ptr<core::ProgramFiles> m_files;
    std::unique_ptr<WinElements> m_elements;
    WindowHall* m_hall = nullptr;
    std::unique_ptr<MenuCorner> m_corner;
    bool m_keyboardOnly = false; ///< a change no keyboard paid for is refused (a contest hall)
    std::unique_ptr<pc::TestRun> m_run;
    core::TypingTest* m_test = nullptr; ///< the run's test
    TAboutBox* m_aboutBox = nullptr;
    HFONT m_windowFont = nullptr;
    HBRUSH m_scrollBarBrush = nullptr;
    HBRUSH m_silverBrush = nullptr;
    HWND m_tooltips = nullptr;
    HWND m_focus = nullptr; ///< the control that had the focus when the window was left
    /**
     * The panels' controls and their places in the design: Panel2's move with its bottom edge,
     * and all are placed again when the pixels per inch change.
     */
    struct PanelPlace
    {
        HWND control;
        int x, y, width, height;
        bool inPanel2;
        bool sizedToText;
    };
    std::vector<PanelPlace> m_places;
    int m_dpi = 96;           ///< the screen's pixels per inch, which every design length scales by
    int m_sampleHeight = 181; ///< RichEdit1's height in pixels, which the splitter changes
    int m_dragOffset = -1;    ///< where on the splitter it was taken; -1: not dragged
    bool m_shown = false;
};

} // namespace quarvel::win
