// The main window's controls in their places, their fonts and colours, and its message handling.
#include "main_window.h"

#include "about_box.h"
#include "core/clock_text.h"
#include "core/messages.h"
#include "core/program_files.h"
#include "core/typing_test.h"
#include "dialogs.h"
#include "locked_edit.h"
#include "menu_corner.h"
#include "pc/test_run.h"
#include "resource_ids.h"
#include "sample_box.h"
#include "typing_box.h"
#include "win_elements.h"
#include "window_hall.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>

namespace quarvel::win {
namespace {

const wchar_t kWindowClass[] = L"TMainForm";

/** Client area of the design: Panel1, RichEdit1, Splitter1, RichEdit2 and Panel2. */
constexpr int kClientWidth = 644;
// The sum spells out the design from top to bottom: 36 for Panel1, 181 for the sample box, 3 for
// the splitter, 170 for the typing box and 48 for Panel2, 438 in all. The 181 must agree with the
// starting value of m_sampleHeight, or the typing box does not open at its 170.
constexpr int kClientHeight = 36 + 181 + 3 + 170 + 48;
constexpr int kPanel1Height = 36;
constexpr int kPanel2Height = 48;
constexpr int kSplitterHeight = 3;
/** Below this height the splitter snaps a box shut. */
constexpr int kSplitterSnap = 30;

/** clScrollBar and clSilver, the backgrounds of the counters. */
constexpr COLORREF kScrollBarGrey = RGB(0xC8, 0xC8, 0xC8);
constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);

HINSTANCE instance()
{
    // A null name yields the module of the running executable, which is also where the icon is
    // loaded from.
    return GetModuleHandleW(nullptr);
}

void registerWindowClass()
{
    // The initialiser of a local static runs once, so a second window in the same process reuses
    // the class instead of registering the name again, which Windows would refuse.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW; // replaced by the window's own at creation
        windowClass.hInstance = instance();
        windowClass.hIcon = LoadIconW(instance(), MAKEINTRESOURCEW(kProgramIcon));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Windows takes a system colour as a class brush in the form of its index plus one, so
        // that index 0 is not mistaken for a missing brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

/** The pixels per inch of the screen as the system gives them to a program aware of them. */
int systemDpi()
{
    // A null window gives the device context of the whole screen. It is borrowed and has to be
    // released, as is done below once the figure is read.
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // With the fallback of 96, px() leaves the design's lengths unchanged.
    return dpi > 0 ? dpi : 96;
}

/** The pixels per inch of the window's monitor, where the system tells them (Windows 10 on). */
int windowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // The function is looked up at run time because a direct import would keep the program from
    // loading on a Windows without it. The static keeps the answer, a null one included, for later
    // calls.
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    // Zero stands both for a missing function and for a call that failed; either way the screen's
    // figure is used.
    return dpi > 0 ? static_cast<int>(dpi) : systemDpi();
}

// Returns the bar and hands back its popup through testMenu. The popup belongs to the bar once
// appended, and the bar to the window it is given to, so neither is destroyed by hand. The
// identifiers come back through WM_COMMAND to command().
HMENU buildMenu(HMENU& testMenu)
{
    const HMENU bar = CreateMenu();
    testMenu = CreatePopupMenu();
    AppendMenuW(testMenu, MF_STRING, kN2, L"\u5F00\u59CB\u6D4B\u8BD5"); // 开始测试
    AppendMenuW(testMenu, MF_SEPARATOR, 0, nullptr);                    // N4
    AppendMenuW(testMenu, MF_STRING, kN5, L"\u9000\u51FA\u6D4B\u8BD5"); // 退出测试
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(testMenu), L"\u6D4B\u8BD5"); // 测试
    AppendMenuW(bar, MF_STRING, kN3, L"Quarvel\u5B98\u65B9\u7F51\u7AD9"); // Quarvel官方网站
    AppendMenuW(bar, MF_STRING, kN7, L"\u5173\u4E8E");                    // 关于
    return bar;
}

} // namespace

// Builds in an order the later steps rely on: the scale before any length is computed, the font
// before the controls that receive it, the window before its children, and the elements, files and
// clock before the test run that is given them. The events of the two boxes are bound last, when
// m_test is set.
TMainForm::TMainForm(const std::string& programFolder, MainFormServices services,
                     const core::Clock* clock)
{
    registerWindowClass();
    // No window exists yet whose monitor could be asked, so the screen's figure serves until the
    // check further down.
    m_dpi = systemDpi();
    // Unlike the places of the other controls, this height is kept in screen pixels. At 144 pixels
    // per inch the design's 181 becomes 271.5, which MulDiv rounds to 272.
    m_sampleHeight = px(m_sampleHeight);
    makeWindowFont();
    m_scrollBarBrush = CreateSolidBrush(kScrollBarGrey);
    m_silverBrush = CreateSolidBrush(kSilver);
    m_controls.MainMenu1 = buildMenu(m_controls.N1);

    RECT outer{0, 0, px(kClientWidth), px(kClientHeight)};
    // Clipping the children keeps the window's own erasing and bevels from being drawn over the
    // controls.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Grows the client area by the frame, the caption and one menu row. The left and top edges
    // turn negative on the way, which is why the size below is taken as a difference of edges.
    AdjustWindowRectEx(&outer, style, TRUE, WS_EX_CONTROLPARENT);
    m_controls.window = CreateWindowExW(
        WS_EX_CONTROLPARENT, kWindowClass, L"Quarvel\u6253\u5B57\u6D4B\u8BD5\u8F6F\u4EF6", style,
        CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr,
        m_controls.MainMenu1, instance(), nullptr);
    // The pointer is stored before the procedure is replaced, so the first message that reaches
    // windowProc already finds its form. Messages sent during CreateWindowExW go to
    // DefWindowProcW.
    SetWindowLongPtrW(m_controls.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_controls.window, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(&TMainForm::windowProc));
    setDialogOwner(m_controls.window);
    createControls();
    // A monitor of its own pixels per inch: the system's figure was only the first guess.
    if (const int dpi = windowDpi(m_controls.window); dpi != m_dpi) {
        // The outer frame is scaled by the ratio of the two figures: going from 96 to 144, a frame
        // 660 wide becomes 990. rescale() then takes the new figure and applies this frame.
        RECT frame{};
        GetWindowRect(m_controls.window, &frame);
        frame.right = frame.left + MulDiv(frame.right - frame.left, dpi, m_dpi);
        frame.bottom = frame.top + MulDiv(frame.bottom - frame.top, dpi, m_dpi);
        rescale(dpi, frame);
    }

    if (!clock) {
        // Held in a member because the run is built on this clock and has to find it alive after
        // the constructor returns.
        m_systemClock = std::make_unique<core::SystemClock>();
        clock = m_systemClock.get();
    }
    m_files = std::make_unique<core::ProgramFiles>(programFolder);
    m_elements = std::make_unique<WinElements>(*this);
    m_hall = services.hall;
    core::TestHistory* history = &services.history;
    if (m_hall) {
        m_corner =
            std::make_unique<MenuCorner>(m_controls.window, m_controls.MainMenu1, kHallStatus);
        if (const std::optional<CornerText> first = m_hall->firstStatus())
            m_corner->show(*first);
        // The question can be asked before m_run exists and again while the destructor runs; the
        // test for a null m_test answers "not running" in both cases.
        m_hall->attach(*m_corner, [this] { return m_test && m_test->running(); });
        // With a hall, finished tests go to the history the hall returns for the local one, so
        // this has to be settled before the run is built.
        history = &m_hall->history(services.history);
        m_keyboardOnly = m_hall->keyboardOnly();
    }
    m_run =
        std::make_unique<pc::TestRun>(*m_elements, *m_files, *clock, *history, services.journal);
    m_test = &m_run->test();
    if (m_hall) {
        m_run->follow(m_hall->rounds());
        m_run->streamTo(m_hall->liveStream());
    }

    // The binding of the boxes' events; the rest arrive as the window's messages below.
    m_controls.RichEdit1->OnKeyPress = [this](char& key) { RichEdit1KeyPress(key); };
    m_controls.RichEdit2->OnChange = [this] { reportingErrors([this] { RichEdit2Change(); }); };
    m_controls.RichEdit2->OnCommitRefused = [this](std::size_t byte,
                                                   const core::AnsiString& commit) {
        RichEdit2CommitRefused(byte, commit);
    };
    m_controls.RichEdit2->OnUnpaidChange = [this](const core::TypedChange& change) {
        return RichEdit2Unpaid(change);
    };
    // Needed even when no rescaling took place: Panel2's controls were created at heights counted
    // from that panel's top, and so stand near the top of the window until layout() adds the
    // panel's position.
    layout();
}

TMainForm::~TMainForm()
{
    // The test goes (the rounds let go of it first); the hall it hands its results to belongs
    // to the start-up and goes after the window.
    m_test = nullptr;
    m_run.reset();
    if (m_hall)
        m_hall->detach();
    // After WM_CLOSE the window is already gone. Otherwise it is destroyed here, while the members
    // its messages use are still alive, and before the font and brushes its controls draw with are
    // deleted.
    if (IsWindow(m_controls.window))
        DestroyWindow(m_controls.window);
    DeleteObject(m_windowFont);
    DeleteObject(m_scrollBarBrush);
    DeleteObject(m_silverBrush);
}

// Takes design units and scales them for the creation, but records them unscaled in m_places, so
// that later changes of scale start from the design and rounding does not add up. For a child
// window the menu argument carries the control's identifier.
HWND TMainForm::child(const wchar_t* className, const std::wstring& text, DWORD style, int x, int y,
                      int width, int height, int id, bool inPanel2)
{
    const HWND control =
        CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, px(x), px(y),
                        px(width), px(height), m_controls.window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
    m_places.push_back({control, x, y, width, height, inPanel2, false});
    return control;
}

HWND TMainForm::label(const std::wstring& text, int x, int y, int width, int height, bool inPanel2)
{
    const HWND control =
        child(WC_STATICW, text, SS_LEFT | SS_NOPREFIX, x, y, width, height, 0, inPanel2);
    if (inPanel2) {
        // child() has just appended this label's entry, so the last one is the right one. The mark
        // makes layout() leave the size alone and rescale() measure the text again.
        m_places.back().sizedToText = true;
        setLabelText(control, text); // Panel2's labels size themselves to their text
    }
    return control;
}

void TMainForm::setLabelText(HWND control, const std::wstring& text)
{
    SetWindowTextW(control, text.c_str());
    const HDC dc = GetDC(control);
    // A fresh device context carries the system's default font; without this selection the text
    // would be measured in the wrong one. The old font goes back in before the context is
    // released.
    const HGDIOBJ old = SelectObject(dc, m_windowFont);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // The width follows the text and may be zero for an empty one, while the height does not fall
    // below 13 design units. The position is left to layout().
    SetWindowPos(control, nullptr, 0, 0, size.cx, std::max<LONG>(size.cy, px(13)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The parent is repainted because a label that shrinks, say from "600" to "59", uncovers a
    // strip that still shows its old pixels.
    InvalidateRect(m_controls.window, nullptr, TRUE);
}

void TMainForm::createControls()
{
    MainControls& c = m_controls;
    // Created in the order of the design's tabs: Panel1, RichEdit1, Panel2, RichEdit2.
    label(L"\u8BF7\u8F93\u5165\u59D3\u540D:", 7, 13, 72, 13, false); // Label10 请输入姓名:
    // Made directly because child() passes no extended style and this box needs the sunken client
    // edge. The font and the entry in m_places must therefore be supplied by hand, or rescale()
    // and layout() would pass it by.
    c.Edit1 =
        CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, px(80), px(9), px(121),
                        px(21), c.window, reinterpret_cast<HMENU>(kEdit1), instance(), nullptr);
    SendMessageW(c.Edit1, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
    m_places.push_back({c.Edit1, 80, 9, 121, 21, false, false});
    c.Button1 = child(WC_BUTTONW, L"\u5F00\u59CB", WS_TABSTOP | BS_PUSHBUTTON, 208, 8, 89, 25,
                      kButton1); // 开始
    c.CheckBox1 = child(WC_BUTTONW, L"\u968F\u673A\u8303\u6587:",
                        WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT, 363, 13, 76, 16,
                        kCheckBox1);                             // 随机范文:
    label(L"\u8BBE\u5B9A\u8303\u6587:", 474, 13, 59, 13, false); // Label11 设定范文:
    // Makes a number box of 50 by 21 design units with the same sunken edge as Edit1, and
    // registers it in m_places itself for the same reason.
    const auto edit = [&](int x, int y, const wchar_t* text, int id, bool inPanel2) {
        const HWND box = CreateWindowExW(
            WS_EX_CLIENTEDGE, WC_EDITW, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
            px(x), px(y), px(50), px(21), c.window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
        m_places.push_back({box, x, y, 50, 21, inPanel2, false});
        return box;
    };
    const auto upDown = [&](int x, int y, HWND buddy, int maximum, int position, int id,
                            bool inPanel2) {
        const HWND arrows = child(UPDOWN_CLASSW, L"",
                                  WS_TABSTOP | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, x,
                                  y, 17, 21, id, inPanel2);
        // The order matters: with the buddy set first, the position below is written into its
        // text, and with the range set before the position, the position is measured against the
        // intended limits.
        SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
        SendMessageW(arrows, UDM_SETRANGE32, 0, maximum);
        SendMessageW(arrows, UDM_SETPOS32, 0, position);
        return arrows;
    };
    c.MaskEdit3 = edit(533, 11, L"0", kMaskEdit3, false);
    c.UpDown3 = upDown(583, 11, c.MaskEdit3, 9, 0, kUpDown3, false);

    c.RichEdit1 = std::make_unique<SampleBox>(c.window, kRichEdit1);

    label(L"\u8F93\u5165\u5B57\u6570:", 5, 5, 59, 13, true); // Label1 输入字数:
    c.srzs = label(L"0", 70, 5, 7, 13, true);
    label(L"\u6B63\u786E\u5B57\u6570:", 133, 5, 59, 13, true); // Label2 正确字数:
    c.jczs = label(L"0", 199, 5, 7, 13, true);
    label(L"\u8BBE\u5B9A\u65F6\u95F4:", 264, 5, 59, 13, true); // Label5 设定时间:
    c.SetTime = label(L"600", 328, 5, 21, 13, true);
    label(L"\u8BBE\u5B9A\u5B57\u53F7:", 396, 7, 59, 13, true); // Label6 设定字号:
    c.MaskEdit2 = edit(458, 2, L"12", kMaskEdit2, true);
    c.UpDown2 = upDown(508, 2, c.MaskEdit2, 100, 12, kUpDown2, true);
    label(L"(\u78C5)", 530, 6, 27, 13, true);                 // Label12 (磅)
    label(L"\u73B0\u5728\u5F97\u5206:", 5, 29, 59, 13, true); // Label3 现在得分:
    c.szdf = label(L"0", 70, 29, 7, 13, true);
    label(L"\u9519\u8BEF\u5B57\u6570:", 134, 29, 59, 13, true); // Label4 错误字数:
    c.cwzs = label(L"0", 199, 29, 7, 13, true);
    label(L"\u5012\u8BA1\u65F6\u95F4:", 263, 29, 59, 13, true); // Label7 倒计时间:
    c.UsedTime = label(L"600", 327, 29, 21, 13, true);
    label(L"\u8BBE\u5B9A\u65F6\u95F4:", 397, 29, 59, 13, true); // Label9 设定时间:
    c.MaskEdit1 = edit(458, 24, L"10", kMaskEdit1, true);
    c.UpDown1 = upDown(508, 24, c.MaskEdit1, 100, 10, kUpDown1, true);
    label(L"(\u5206\u949F)", 530, 27, 40, 13, true); // Label8 (分钟)

    // layout() takes this pointer as the sign that the controls exist, so the sample box and the
    // controls of both panels have to be created before it.
    c.RichEdit2 = std::make_unique<TypingBox>(c.window, kRichEdit2);
    // Locked during a test for every route in, not for keys alone.
    c.Edit1Lock = std::make_unique<LockedEdit>(c.Edit1);
    c.MaskEdit1Lock = std::make_unique<LockedEdit>(c.MaskEdit1);

    // The hints: the start button and the two boxes.
    m_tooltips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                 c.window, nullptr, instance(), nullptr);
    SendMessageW(m_tooltips, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
    const std::pair<HWND, const wchar_t*> hints[] = {
        {c.Button1, L"\u5F00\u59CB\u6BD4\u8D5B"},        // 开始比赛
        {c.RichEdit1->handle(), L"\u8303\u6587\u6846"},  // 范文框
        {c.RichEdit2->handle(), L"\u6253\u5B57\u6846"}}; // 打字框
    for (const auto& [control, hint] : hints) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // The first flag says that uId holds a window handle; the second lets the tooltip watch
        // that control's mouse messages itself, so the message loop need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = c.window;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<wchar_t*>(hint);
        SendMessageW(m_tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TMainForm::makeWindowFont()
{
    // A negative height asks for the height of the characters without the leading above them. At
    // 144 pixels per inch the 13 becomes 19.5, rounded to 20.
    m_windowFont = CreateFontW(-px(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, L"SimSun");
}

// Moves the window to a new scale: the lengths first, then the font on the panels' controls and
// tooltips, then the frame and the places. The suggested rectangle is in screen pixels of the new
// scale and is used as it is.
void TMainForm::rescale(int dpi, const RECT& suggested)
{
    // Has to come before m_dpi changes, since it needs the ratio of new to old. The splitter keeps
    // the relative place the user gave it instead of returning to the design's.
    m_sampleHeight = MulDiv(m_sampleHeight, dpi, m_dpi);
    m_dpi = dpi;
    const HFONT old = m_windowFont;
    makeWindowFont();
    for (const PanelPlace& place : m_places) {
        SendMessageW(place.control, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
        if (place.sizedToText) {
            // The reported length leaves out the closing null, hence the one more; the string is
            // then cut to the number of characters really copied.
            std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(place.control)) + 1,
                              L'\0');
            text.resize(static_cast<std::size_t>(
                GetWindowTextW(place.control, text.data(), static_cast<int>(text.size()))));
            setLabelText(place.control, text);
        }
    }
    SendMessageW(m_tooltips, WM_SETFONT, reinterpret_cast<WPARAM>(m_windowFont), FALSE);
    // The old font is deleted after the controls and the tooltips have been given the new one;
    // until then they still draw with it.
    DeleteObject(old);
    SetWindowPos(m_controls.window, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // A changed size already leads here through WM_SIZE, but a frame of unchanged size sends none,
    // and the controls need their new places all the same.
    layout();
}

// Places everything from the client area, m_sampleHeight and m_places. At 96 pixels per inch and
// 438 high, Panel2 starts at 390, the boxes share 390 - 36 - 3 = 351, the sample takes 181, and
// the typing box starts at 220 with 170 left.
void TMainForm::layout()
{
    if (!m_controls.RichEdit2)
        return; // a size message of the window's creation, before its controls exist
    RECT client{};
    GetClientRect(m_controls.window, &client);
    const int width = client.right;
    const int panel1 = px(kPanel1Height);
    // In a window too low for both panels, Panel2 stops at the lower edge of Panel1 instead of
    // sliding over it.
    const int panel2Top = std::max(panel1, static_cast<int>(client.bottom) - px(kPanel2Height));
    // The boxes share what the panels leave; all new height goes to the typing box.
    const int boxes = std::max(0, panel2Top - panel1 - px(kSplitterHeight));
    // The limit is not written back to m_sampleHeight, so a sample box squeezed by a small window
    // regains its height when the window grows.
    const int sample = std::min(m_sampleHeight, boxes);
    const int typingTop = panel1 + sample + px(kSplitterHeight);
    // Room for the panels' controls and the two boxes. The moves are collected and carried out
    // together, which spares the eye the steps between. Leaving the stacking order alone also
    // keeps the Tab order, which follows it.
    HDWP moves = BeginDeferWindowPos(static_cast<int>(m_places.size()) + 2);
    moves = DeferWindowPos(moves, m_controls.RichEdit1->handle(), nullptr, 0, panel1, width, sample,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    moves = DeferWindowPos(moves, m_controls.RichEdit2->handle(), nullptr, 0, typingTop, width,
                           std::max(0, panel2Top - typingTop), SWP_NOZORDER | SWP_NOACTIVATE);
    for (const PanelPlace& place : m_places)
        moves = DeferWindowPos(
            moves, place.control, nullptr, px(place.x),
            (place.inPanel2 ? panel2Top : 0) + px(place.y), px(place.width), px(place.height),
            (place.sizedToText ? SWP_NOSIZE : 0) | SWP_NOZORDER | SWP_NOACTIVATE);
    EndDeferWindowPos(moves);
    // The bevels are drawn for a given client size, so a new size needs the whole window painted
    // again.
    InvalidateRect(m_controls.window, nullptr, TRUE);
}

void TMainForm::paintPanels()
{
    PAINTSTRUCT paint;
    // BeginPaint also marks the area as painted; without it Windows would go on sending WM_PAINT.
    const HDC dc = BeginPaint(m_controls.window, &paint);
    RECT client{};
    GetClientRect(m_controls.window, &client);
    // Panel1: a raised inner and a lowered outer bevel; Panel2: the lowered outer one alone.
    RECT panel1{0, 0, client.right, px(kPanel1Height)};
    DrawEdge(dc, &panel1, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
    // The same limit as in layout(), so that the bevel stays around the controls placed there.
    RECT panel2{0, std::max<LONG>(px(kPanel1Height), client.bottom - px(kPanel2Height)),
                client.right, client.bottom};
    DrawEdge(dc, &panel2, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(m_controls.window, &paint);
}

// Answers WM_CTLCOLORSTATIC. The background colour is painted behind the letters and the returned
// brush fills the rest of the control, so the two have to match. The brushes remain the form's or
// the system's, and the control does not free them.
LRESULT TMainForm::labelColours(HDC dc, HWND control)
{
    const MainControls& c = m_controls;
    SetBkMode(dc, OPAQUE);
    if (control == c.srzs || control == c.jczs || control == c.cwzs || control == c.szdf ||
        control == c.SetTime || control == c.UsedTime) {
        SetTextColor(dc, RGB(255, 0, 0));
        if (control == c.srzs) {
            SetBkColor(dc, kScrollBarGrey);
            return reinterpret_cast<LRESULT>(m_scrollBarBrush);
        }
        // The two times are red like the counters but keep the window's own grey, so they fall
        // through to the ending shared with the plain labels.
        if (control != c.SetTime && control != c.UsedTime) {
            SetBkColor(dc, kSilver);
            return reinterpret_cast<LRESULT>(m_silverBrush);
        }
    } else {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TMainForm::show(int how)
{
    // Centred on the screen's work area when first shown.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{};
    GetWindowRect(m_controls.window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Half the spare room goes to either side: a frame of 660 by 500 in a work area of 1920 by
    // 1040 starting at 0, 0 is put at 630, 270.
    SetWindowPos(m_controls.window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(m_controls.window, how);
    UpdateWindow(m_controls.window);
    SetFocus(m_controls.Edit1);
}

bool TMainForm::navigate(MSG& message)
{
    // IsDialogMessageW translates and dispatches the message itself, so a caller that gets true
    // must not dispatch it again.
    return IsDialogMessageW(m_controls.window, &message) != 0;
}

// The splitter is no window of its own but the gap layout() leaves under the sample box, which is
// why its mouse messages reach this window. With the design's sizes at 96 pixels per inch it
// covers y from 217 to 219.
bool TMainForm::onSplitter(int y) const
{
    RECT sample{};
    GetWindowRect(m_controls.RichEdit1->handle(), &sample);
    MapWindowPoints(nullptr, m_controls.window, reinterpret_cast<POINT*>(&sample), 2);
    return y >= sample.bottom && y < sample.bottom + px(kSplitterHeight);
}

void TMainForm::dragSplitter(int y)
{
    RECT client{};
    GetClientRect(m_controls.window, &client);
    // The lower limit of 0 also keeps the range below in order, as std::clamp requires, when the
    // window is too low for the boxes.
    const int boxes = std::max(0, static_cast<int>(client.bottom) - px(kPanel2Height) -
                                      px(kPanel1Height) - px(kSplitterHeight));
    // Taking off the point of grip keeps the splitter from jumping under the pointer: gripped at y
    // 218 with a sample of 181, the offset is 218 - 36 - 181 = 1, and a move to 250 gives 250 - 1
    // - 36 = 213.
    m_sampleHeight = std::clamp(y - m_dragOffset - px(kPanel1Height), 0, boxes);
    layout();
}

// Runs when the drag ends, so the boxes follow the pointer freely until then. With 351 to share at
// 96 pixels per inch, a sample of 20 goes to 0, one of 330 leaves 21 for typing and goes to 351,
// and one of exactly 30 stays.
void TMainForm::snapSplitter()
{
    RECT client{};
    GetClientRect(m_controls.window, &client);
    const int boxes = std::max(0, static_cast<int>(client.bottom) - px(kPanel2Height) -
                                      px(kPanel1Height) - px(kSplitterHeight));
    const int typing = boxes - m_sampleHeight;
    if (m_sampleHeight > 0 && m_sampleHeight < px(kSplitterSnap))
        m_sampleHeight = 0;
    else if (typing > 0 && typing < px(kSplitterSnap))
        m_sampleHeight = boxes;
    layout();
}

bool TMainForm::mayClose()
{
    // Without a running test there is nothing to lose, and the question is skipped.
    if (!m_test->running())
        return true;
    // A test closed unasked would be lost: the typist confirms.
    return m_elements->askChoice(
               core::messages::confirmQuitDuringTest(),
               {core::messages::quitChoice(), core::messages::keepTestingChoice()}) == 0;
}

LRESULT CALLBACK TMainForm::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Turns the window's stored pointer back into the form, since Windows calls a plain function
    // that has no object.
    auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->handle(message, wParam, lParam);
}

// A branch that returns has dealt with its message; one that breaks lets DefWindowProcW have it as
// well.
LRESULT TMainForm::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND window = m_controls.window;
    switch (message) {
    case WM_COMMAND:
        // The low word is the identifier of the control or menu entry, the high word the control's
        // notification code.
        command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
        if (wParam == kTimer1)
            reportingErrors([this] { Timer1Timer(); });
        return 0;
    case WM_CTLCOLORSTATIC:
        return labelColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_PAINT:
        paintPanels();
        return 0;
    case WM_SIZE:
        layout();
        return 0;
    case WM_DPICHANGED:
        // The high word is the vertical figure of the new scale, and lParam points to the frame
        // Windows proposes for it.
        rescale(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SHOWWINDOW:
        // wParam is zero when the window is being hidden. m_shown lets FormShow() follow the first
        // showing alone, and posting the message puts it off until the event loop takes it.
        if (wParam && !m_shown) {
            m_shown = true;
            PostMessageW(window, WM_APP, 0, 0); // once the window is on the screen
        }
        break;
    case WM_APP:
        reportingErrors([this] { FormShow(); });
        return 0;
    case WM_SETCURSOR:
        // A child passes this message to its parent first, with its own handle in wParam. The
        // comparison keeps the resize cursor from appearing over controls that share the
        // splitter's height.
        if (reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT) {
            POINT point{};
            GetCursorPos(&point);
            ScreenToClient(window, &point);
            if (onSplitter(point.y)) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
                // TRUE ends the handling; DefWindowProcW would otherwise put the class's arrow
                // back.
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (onSplitter(GET_Y_LPARAM(lParam))) {
            m_dragOffset = GET_Y_LPARAM(lParam) - px(kPanel1Height) - m_sampleHeight;
            SetCapture(window);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragOffset >= 0)
            dragSplitter(GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (m_dragOffset >= 0) {
            // Cleared before the snap, so that later mouse moves no longer drag.
            m_dragOffset = -1;
            ReleaseCapture();
            snapSplitter();
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            m_focus = GetFocus();
        else if (m_focus && IsWindow(m_focus))
            SetFocus(m_focus);
        break;
    case WM_CLOSE:
        if (!mayClose())
            return 0;
        // Quitting now: the test stays unfinished in the journal, to be offered at the next
        // start, and its clock stops here, so that nothing of it can finish behind a closed
        // window.
        reportingErrors(
            [this] { m_run->saveNow(); }); // the second before stands; the close goes on
        m_run->stop();
        // Leads to WM_DESTROY, whose quit message ends the event loop. The form object itself
        // lives on until its owner destroys it.
        DestroyWindow(window);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE; // a logout is not refused: the test is saved as it ends
    // A zero wParam means the session goes on after all, and then the test must not be ended.
    case WM_ENDSESSION:
        if (wParam)
            endSession();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Sorts the commands by identifier. Controls are also checked for their notification code, since
// they report other events under the same identifier; menu entries need no such check.
void TMainForm::command(int id, int code)
{
    switch (id) {
    case kButton1:
        if (code == BN_CLICKED)
            reportingErrors([this] { Button1Click(); });
        return;
    case kMaskEdit1:
        if (code == EN_CHANGE)
            reportingErrors([this] { MaskEdit1Change(); });
        return;
    // The change is passed to the typing box, not straight to RichEdit2Change(), which is bound to
    // the box's OnChange.
    case kRichEdit2:
        if (code == EN_CHANGE)
            m_controls.RichEdit2->changed();
        return;
    case kN2:
        reportingErrors([this] { N2Click(); });
        return;
    case kN5:
        reportingErrors([this] { N5Click(); });
        return;
    case kN3:
        reportingErrors([this] { N3Click(); });
        return;
    case kN7:
        reportingErrors([this] { N6Click(); });
        return;
    // The identifier given to the corner entry when it was made; without a hall there is no corner
    // to ask.
    case kHallStatus:
        if (m_corner)
            reportingErrors([this] { m_corner->chosen(); });
        return;
    default:
        return;
    }
}

// Handles the arrows of UpDown2 and UpDown3 before their step is taken. Those of UpDown1 need
// nothing here, as the new text in MaskEdit1 reports itself to command() through EN_CHANGE.
LRESULT TMainForm::notify(const NMHDR& header)
{
    if (header.code == UDN_DELTAPOS &&
        (header.hwndFrom == m_controls.UpDown2 || header.hwndFrom == m_controls.UpDown3)) {
        // NMUPDOWN begins with the NMHDR passed in, so the cast holds once the code is known to be
        // UDN_DELTAPOS.
        const auto& step = reinterpret_cast<const NMUPDOWN&>(header);
        int lowest = 0, highest = 0;
        SendMessageW(header.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lowest),
                     reinterpret_cast<LPARAM>(&highest));
        // The message carries the position before the step and the wanted difference, which may
        // lead past the end: at 100 of 100, a step of 1 gives 101 and is held to 100.
        const int to = std::clamp(step.iPos + step.iDelta, lowest, highest);
        reportingErrors([&] { UpDown2Changing(header.hwndFrom, to); });
        return 0; // the step proceeds
    }
    return 0;
}

} // namespace quarvel::win
