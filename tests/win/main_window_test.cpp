// The main window over real Win32 controls, keys from the keyboard's input (SendInput) and
// messages from another program (foreign_sender.exe beside this test).
#include "core/ansi_text.h"
#include "core/keystroke_log_reader.h"
#include "core/messages.h"
#include "core/typing_test.h"
#include "pc/test_follower.h"
#include "tests/support/kept_records.h"
#include "win/dialogs.h"
#include "win/main_window.h"
#include "win/sample_box.h"
#include "win/typing_box.h"
#include "win/wide_text.h"
#include "win/window_hall.h"
#include "win/window_text.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarvel::win {
namespace {

namespace fs = std::filesystem;

/** The texts of the message boxes shown, each closed with OK once it is seen. */
std::vector<std::wstring> g_boxesSeen;

BOOL CALLBACK closeMessageBox(HWND window, LPARAM)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    wchar_t text[1024] = {};
    GetDlgItemTextW(window, 0xFFFF, text, 1024);
    g_boxesSeen.emplace_back(text);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

/** Runs inside every modal loop of the thread, a message box's too. */
void CALLBACK answerBoxes(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), &closeMessageBox, 0);
}

/** A program folder of the test's own: the notice and sample 0. */
struct ProgramFolder
{
    ProgramFolder()
    {
        path = fs::temp_directory_path() /
               (L"quarvel-window-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()));
        fs::create_directories(path / "Text");
        std::ofstream(path / "zvNote.txt", std::ios::binary) << "notice";
        std::ofstream(path / "Text" / "Text0.txt", std::ios::binary) << "abcdef";
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        SetFileAttributesW((path / "Note.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(path, ignored);
    }
    std::string utf8() const
    {
        const std::u8string text = path.generic_u8string();
        return std::string(text.begin(), text.end()) + "/";
    }

    fs::path path;
};

struct MainWindowTest : ::testing::Test
{
    MainWindowTest()
    {
        g_boxesSeen.clear();
        m_answerer = SetTimer(nullptr, 0, 50, &answerBoxes);
        form.show(SW_SHOWNORMAL);
        SetForegroundWindow(form.handle());
        pump();
    }
    ~MainWindowTest() override { KillTimer(nullptr, m_answerer); }

    /** Handles every message waiting, as the program's loop does. */
    void pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (form.navigate(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    /** A key pressed and released on the keyboard's input, into the control given the focus. */
    void press(HWND control, WORD key)
    {
        SetFocus(control);
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        pump();
    }
    void startTest()
    {
        SetWindowTextW(c().Edit1, L"A01");
        SetWindowTextW(c().MaskEdit1, L"1");
        reportingErrors([&] { form.Button1Click(); });
        pump();
    }
    MainControls& c() { return form.controls(); }
    std::string typed() { return c().RichEdit2->text(); }

    ProgramFolder folder;
    testing::KeptHistory history;
    testing::KeptJournal journal;
    TMainForm form{folder.utf8(), {history, journal}};
    UINT_PTR m_answerer = 0;
};

TEST_F(MainWindowTest, escInAnyBoxNeitherAsksNorEndsTheTest)
{
    startTest();
    ASSERT_TRUE(form.typingTest().running());
    for (const HWND box : {c().RichEdit2->handle(), c().RichEdit1->handle(), c().Edit1,
                           c().MaskEdit1, c().MaskEdit3, c().MaskEdit2}) {
        press(box, VK_ESCAPE);
        EXPECT_TRUE(g_boxesSeen.empty()) << "Esc opened a box";
        ASSERT_TRUE(IsWindow(form.handle()));
        EXPECT_TRUE(form.typingTest().running());
    }
    press(c().RichEdit2->handle(), 'A');
    EXPECT_EQ(typed(), "a") << "the typing box still takes the keyboard's keys";
}

TEST_F(MainWindowTest, theMinutesBoxStaysAsTheTestStartedWhateverStepsIt)
{
    struct Row
    {
        const char* name;
        bool running;
        const wchar_t* minutes;
    };
    for (const Row& row : {Row{"nominal: before a test the arrow key steps it", false, L"2"},
                           Row{"nominal: during a test nothing steps it", true, L"1"}}) {
        SCOPED_TRACE(row.name);
        SetWindowTextW(c().MaskEdit1, L"1");
        SendMessageW(c().UpDown1, UDM_SETPOS32, 0, 1);
        if (row.running)
            startTest();
        press(c().MaskEdit1, VK_UP);
        if (row.running) {
            press(c().MaskEdit1, VK_UP);
            press(c().MaskEdit1, VK_PRIOR);
            press(c().MaskEdit1, '5');
            SendMessageW(c().MaskEdit1, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
            SendMessageW(c().UpDown1, UDM_SETPOS32, 0, 7);
            SendMessageW(c().UpDown1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4));
            SendMessageW(c().UpDown1, WM_LBUTTONUP, 0, MAKELPARAM(8, 4));
            pump();
        }
        EXPECT_EQ(windowText(c().MaskEdit1), ansiFromWide(row.minutes));
    }
    // The finish stores the minutes the test ran.
    for (int tick = 0; tick < 60; ++tick)
        reportingErrors([&] { form.Timer1Timer(); });
    pump();
    std::ifstream results(folder.path / "Note.ini", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(results), {}};
    EXPECT_NE(bytes.find("A01=0;0;0;1\r\n"), std::string::npos) << bytes;
}

/** Runs foreign_sender.exe against the window, handling the window's messages meanwhile. */
std::wstring sendFromAnotherProgram(MainWindowTest& test)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path sender = fs::path(self).parent_path() / "foreign_sender.exe";
    const fs::path read = test.folder.path / "read.txt";
    const auto hex = [](HWND window) {
        wchar_t text[32];
        swprintf(text, 32, L"%llx",
                 static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
        return std::wstring(text);
    };
    std::wstring command = L"\"" + sender.wstring() + L"\" " + hex(test.c().RichEdit2->handle()) +
                           L" " + hex(test.c().Edit1) + L" " + hex(test.c().RichEdit1->handle()) +
                           L" \"" + read.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return L"(foreign_sender.exe did not start)";
    // Its sent messages are handled while it waits for them; its posted ones after it is gone.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 30000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1)
        test.pump();
    test.pump();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream in(read, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

// SendInput's keys come through the keyboard's input as a person's do, marked injected at their
// source: they are typed and scored, and the keystroke log says a program pressed them.
TEST_F(MainWindowTest, injectedKeysAreTypedAndLoggedAsAProgramsKeys)
{
    startTest();
    ASSERT_TRUE(form.typingTest().running());
    press(c().RichEdit2->handle(), 'A');
    ASSERT_EQ(typed(), "a");
    core::KeystrokeLogReader log(form.typingTest().keystrokeLog().bytes());
    core::KeystrokeEdit edit;
    std::vector<core::KeySource> sources;
    while (log.next(edit))
        sources.push_back(edit.payment.source);
    EXPECT_EQ(sources, std::vector<core::KeySource>{core::KeySource::Xtest});
}

TEST_F(MainWindowTest, anotherProgramsTextReachesNoBoxDuringATest)
{
    // The same messages before a test: they do reach the boxes, so the sender is heard.
    sendFromAnotherProgram(*this);
    EXPECT_NE(typed(), "");
    EXPECT_NE(windowText(c().Edit1), "");

    startTest();
    ASSERT_TRUE(form.typingTest().running());
    press(c().RichEdit2->handle(), 'A');
    const std::wstring sample = sendFromAnotherProgram(*this);
    EXPECT_EQ(typed(), "a");
    EXPECT_EQ(windowText(c().Edit1), "A01");
    EXPECT_EQ(sample, L"abcdef") << "the sample box can be read by every program";
    press(c().RichEdit2->handle(), VK_RETURN);
    press(c().RichEdit2->handle(), 'B');
    EXPECT_EQ(typed(), "a\r\nb") << "the keyboard's keys still come in";
}

TEST_F(MainWindowTest, aResultsFileThatCannotBeWrittenIsToldBeforeTheTest)
{
    const fs::path results = folder.path / "Note.ini";
    const std::wstring told = wideFromAnsi(
        core::messages::resultsNotWritable(core::ansiFromUtf8(folder.utf8() + "Note.ini")));
    struct Row
    {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Row rows[] = {
        {"nominal: a results file marked read-only",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary) << "[x]\r\n";
             SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
         }},
        {"nominal: a folder in the results file's place",
         [](const fs::path& file) { fs::create_directory(file); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.make(results);
        g_boxesSeen.clear();
        startTest();
        EXPECT_FALSE(form.typingTest().running());
        EXPECT_EQ(g_boxesSeen, std::vector<std::wstring>{told});
        SetFileAttributesW(results.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ignored;
        fs::remove_all(results, ignored);
    }
    g_boxesSeen.clear();
    startTest();
    EXPECT_TRUE(form.typingTest().running()) << "a folder that can be written starts the test";
    EXPECT_TRUE(g_boxesSeen.empty());
    EXPECT_FALSE(fs::exists(results)) << "asking left no file behind";
}

/** A contest hall as the window sees it, whose Contest.ini says whether to refuse. */
class HallStandIn : public WindowHall, private pc::TestFollower
{
public:
    explicit HallStandIn(bool keyboardOnly) : m_keyboardOnly(keyboardOnly) {}

    std::optional<CornerText> firstStatus() const override { return CornerText{"已上传", ""}; }
    void attach(HallCorner& /*corner*/, std::function<bool()> /*testRunning*/) override {}
    void detach() override {}
    core::TestHistory& history(core::TestHistory& local) override { return local; }
    void showSettingsProblem() override {}
    bool contestPc() const override { return true; }
    bool keyboardOnly() const override { return m_keyboardOnly; }
    pc::LiveStream* liveStream() override { return nullptr; }
    pc::TestFollower& rounds() override { return *this; }
    bool takeButton1() override { return false; }
    void countdownTick() override {}

private:
    void attach(core::MainElements&, core::TypingTest&, const core::ProgramFiles&) override {}
    void beforeTestTick() override {}
    void testTicked() noexcept override {}

    bool m_keyboardOnly;
};

/** The kinds of keys the log holds for the running test, in their order. */
std::vector<core::KeySource> loggedSources(const core::TypingTest& test)
{
    core::KeystrokeLogReader log(test.keystrokeLog().bytes());
    core::KeystrokeEdit edit;
    std::vector<core::KeySource> sources;
    while (log.next(edit))
        sources.push_back(edit.payment.source);
    return sources;
}

// A key that Windows marks injected (SendInput) is a program's: a contest hall keeps it out of
// the typing box and counts it, as a paste is; where its Contest.ini says not, or on a PC of its
// own, it is scored and the board flags it.
TEST(ContestWindow, keysAProgramInjectsAreRefusedInAHallThatRefusesThem)
{
    struct Row
    {
        const char* name;
        bool hall;
        bool keyboardOnly;
        const char* typed;
        std::int64_t refused;
    };
    const Row rows[] = {
        {"nominal: a hall PC keeps them out", true, true, "", 3},
        {"nominal: KeyboardOnly=0 scores them", true, false, "a\r\nb", 0},
        {"nominal: a PC of its own scores them", false, false, "a\r\nb", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramFolder folder;
        testing::KeptHistory history;
        testing::KeptJournal journal;
        HallStandIn hall(row.keyboardOnly);
        TMainForm form(folder.utf8(), {history, journal, row.hall ? &hall : nullptr});
        const auto pump = [&] {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (form.navigate(message))
                    continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        };
        const UINT_PTR answerer = SetTimer(nullptr, 0, 50, &answerBoxes);
        form.show(SW_SHOWNORMAL);
        SetForegroundWindow(form.handle());
        pump();
        MainControls& c = form.controls();
        SetWindowTextW(c.Edit1, L"A01");
        SetWindowTextW(c.MaskEdit1, L"1");
        reportingErrors([&] { form.Button1Click(); });
        pump();
        ASSERT_TRUE(form.typingTest().running());
        // A letter, Enter (which the box takes on its key) and a letter.
        SetFocus(c.RichEdit2->handle());
        for (const WORD key : {WORD{'A'}, WORD{VK_RETURN}, WORD{'B'}}) {
            INPUT input[2] = {};
            input[0].type = input[1].type = INPUT_KEYBOARD;
            input[0].ki.wVk = input[1].ki.wVk = key;
            input[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, input, sizeof(INPUT));
            pump();
        }
        EXPECT_EQ(c.RichEdit2->text(), row.typed);
        EXPECT_EQ(form.typingTest().refusedUnpaid(), row.refused);
        const std::vector<core::KeySource> sources = loggedSources(form.typingTest());
        EXPECT_FALSE(sources.empty());
        for (const core::KeySource source : sources)
            EXPECT_EQ(source, core::KeySource::Xtest) << "each change is logged as a program's";
        KillTimer(nullptr, answerer);
    }
}

/** A control's place in the window's client area. */
RECT placeOf(HWND control, HWND window)
{
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

TEST(MainWindowLayout, everyLengthOfTheDesignScalesWithTheScreensPixelsPerInch)
{
    // As the program's manifest declares it, so that the system shows the true pixels per inch.
    using SetContextFunction = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto setContext = reinterpret_cast<SetContextFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    ASSERT_NE(setContext, nullptr);
    const DPI_AWARENESS_CONTEXT before = setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("QUARVEL_EXPECTED_DPI")) {
        ASSERT_EQ(dpi, std::atoi(expected)) << "the run is not at the pixels per inch it is for";
    }
    const auto px = [&](int design) { return MulDiv(design, dpi, 96); };
    {
        ProgramFolder folder;
        testing::KeptHistory history;
        testing::KeptJournal journal;
        TMainForm form(folder.utf8(), {history, journal});
        MainControls& c = form.controls();
        RECT client{};
        GetClientRect(form.handle(), &client);
        EXPECT_EQ(client.right, px(644));
        EXPECT_EQ(client.bottom, px(36 + 181 + 3 + 170 + 48));
        struct Row
        {
            const char* name;
            HWND control;
            int x, y, width, height;
        };
        const int panel2 = 36 + 181 + 3 + 170;
        const Row rows[] = {
            {"Edit1", c.Edit1, 80, 9, 121, 21},
            {"Button1", c.Button1, 208, 8, 89, 25},
            {"CheckBox1", c.CheckBox1, 363, 13, 76, 16},
            {"MaskEdit3", c.MaskEdit3, 533, 11, 50, 21},
            {"UpDown3", c.UpDown3, 583, 11, 17, 21},
            {"RichEdit1", c.RichEdit1->handle(), 0, 36, 644, 181},
            {"RichEdit2", c.RichEdit2->handle(), 0, 220, 644, 170},
            {"MaskEdit2", c.MaskEdit2, 458, panel2 + 2, 50, 21},
            {"UpDown2", c.UpDown2, 508, panel2 + 2, 17, 21},
            {"MaskEdit1", c.MaskEdit1, 458, panel2 + 24, 50, 21},
            {"UpDown1", c.UpDown1, 508, panel2 + 24, 17, 21},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // A place below others is their scaled lengths added up: a pixel of rounding apart.
            const RECT place = placeOf(row.control, form.handle());
            EXPECT_NEAR(place.left, px(row.x), 1);
            EXPECT_NEAR(place.top, px(row.y), 1);
            EXPECT_NEAR(place.right - place.left, px(row.width), 1);
            EXPECT_NEAR(place.bottom - place.top, px(row.height), 1);
        }
        // The labels grow with their font: "0" and "600" sit where the design has them.
        EXPECT_EQ(placeOf(c.SetTime, form.handle()).left, px(328));
        EXPECT_EQ(placeOf(c.UsedTime, form.handle()).top, px(panel2 + 29));
        EXPECT_GE(placeOf(c.UsedTime, form.handle()).bottom -
                      placeOf(c.UsedTime, form.handle()).top,
                  px(13));
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(c.Edit1, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        EXPECT_EQ(font.lfHeight, -px(13));
    }
    setContext(before);
}

} // namespace
} // namespace quarvel::win
