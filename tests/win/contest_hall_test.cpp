// The Win32 window as a contest hall's PC over the hall's own room, under Wine: Contest.ini read
// as the Linux program reads it, the corner's text in the menu bar, the organiser's switch for
// keys that no keyboard typed.
#include "tests/support/kept_records.h"
#include "win/main_window.h"
#include "win/menu_corner.h"
#include "win/win_event_loop.h"
#include "win/window_hall.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quarvel::win {
namespace {

namespace fs = std::filesystem;

/** A program folder of the test's own, in Chinese with spaces as a lab's may be. */
struct HallFolder
{
    HallFolder()
    {
        path = fs::temp_directory_path() /
               (L"\u673A\u623F \u4E00\u53F7 " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()));
        fs::create_directories(path / "Text");
        std::ofstream(path / "zvNote.txt", std::ios::binary) << "notice";
        std::ofstream(path / "Text" / "Text0.txt", std::ios::binary) << "abcdef";
    }
    ~HallFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string utf8() const
    {
        const std::u8string text = path.generic_u8string();
        return std::string(text.begin(), text.end()) + "/";
    }
    fs::path path;
};

/** The menu bar's last entry, where the corner's text stands; empty with the three menus alone. */
std::wstring cornerEntry(HWND window)
{
    const HMENU bar = GetMenu(window);
    if (GetMenuItemCount(bar) <= 3)
        return {};
    wchar_t text[256] = {};
    GetMenuStringW(bar, static_cast<UINT>(GetMenuItemCount(bar) - 1), text, 256, MF_BYPOSITION);
    return text;
}

TEST(ContestHall, aContestIniMakesTheWindowAHallPcAsOnLinux)
{
    struct Row
    {
        const char* name;
        const char* contestIni; ///< none: no Contest.ini
        bool contestPc;
        bool keyboardOnly;
        const wchar_t* corner;
    };
    const Row rows[] = {
        {"nominal: no Contest.ini, a PC of its own", nullptr, false, false, L""},
        {"nominal: a hall PC refuses what no keyboard typed",
         "[Contest]\r\nServer=host=127.0.0.1 port=1 dbname=contest\r\nSeat=W01\r\n", true, true,
         L"\u6B63\u5728\u8FDE\u63A5\u6BD4\u8D5B\u670D\u52A1\u5668"}, // 正在连接比赛服务器
        {"nominal: its organiser's KeyboardOnly=0 scores it",
         "[Contest]\r\nServer=host=127.0.0.1 port=1 "
         "dbname=contest\r\nSeat=W01\r\nKeyboardOnly=0\r\n",
         true, false, L"\u6B63\u5728\u8FDE\u63A5\u6BD4\u8D5B\u670D\u52A1\u5668"},
        {"error: a Contest.ini without its seat refuses all the same",
         "[Contest]\r\nServer=host=x\r\n", true, true,
         L"\u6BD4\u8D5B\u8BBE\u7F6E\u6709\u8BEF"}, // 比赛设置有误
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HallFolder folder;
        if (row.contestIni)
            std::ofstream(folder.path / "Contest.ini", std::ios::binary) << row.contestIni;
        std::ofstream(folder.path / "Contest.pgpass", std::ios::binary) << "*:*:*:*:secret\n";
        WinEventLoop loop;
        const std::unique_ptr<WindowHall> hall =
            openWindowHall(loop, folder.utf8(), folder.utf8() + "History.db");
        ASSERT_NE(hall, nullptr);
        EXPECT_EQ(hall->contestPc(), row.contestPc);
        EXPECT_EQ(hall->keyboardOnly(), row.keyboardOnly);
        EXPECT_EQ(hall->liveStream() != nullptr, row.contestPc && row.corner[0] == L'\u6B63')
            << "a sender where the settings can be used, and a stream into it";
        testing::KeptHistory history;
        testing::KeptJournal journal;
        {
            TMainForm form(folder.utf8(), {history, journal, hall.get()});
            EXPECT_EQ(cornerEntry(form.handle()), row.corner);
            EXPECT_EQ(form.hallCorner()->corner().empty(), row.corner[0] == L'\0');
        }
    }
}

} // namespace
} // namespace quarvel::win
