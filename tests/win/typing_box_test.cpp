// The typing box over a real rich edit control: its text change by change, and its locks.
#include "box_window.h"
#include "core/typed_change.h"
#include "win/rich_box.h"
#include "win/typing_box.h"
#include "win/wide_text.h"

#include <imm.h>

#include <gtest/gtest.h>

namespace quarvel::win {
namespace {

constexpr int kBoxId = 7;

/** A typing box whose parent passes on its change notices, as the main window does. */
struct TypingBoxTest : ::testing::Test
{
    TypingBoxTest()
    {
        window.OnCommand = [this](int id, int code) {
            if (id == kBoxId && code == EN_CHANGE)
                box.changed();
        };
        box.OnChange = [this] { ++changes; };
    }
    void type(const std::wstring& keys)
    {
        for (const wchar_t key : keys) {
            if (key == L'\r') { // the box takes Enter on its key, not on its character
                SendMessageW(box.handle(), WM_KEYDOWN, VK_RETURN, 1);
                SendMessageW(box.handle(), WM_KEYUP, VK_RETURN, 1);
                continue;
            }
            SendMessageW(box.handle(), WM_CHAR, key, 1);
        }
    }

    BoxWindow window;
    TypingBox box{window.handle(), kBoxId};
    int changes = 0;
};

TEST_F(TypingBoxTest, keysAreTypedTextInCodePage936WithCrLfLineEnds)
{
    type(L"\u7EC3a\rb"); // 练, a, Enter, b
    EXPECT_EQ(box.text(), "\xC1\xB7"
                          "a\r\nb");
    EXPECT_GE(changes, 4);
    const core::TypedChange change = box.takeChange();
    EXPECT_EQ(change.position, 0u);
    EXPECT_EQ(change.removed, 0u);
    EXPECT_EQ(change.added, "\xC1\xB7"
                            "a\r\nb");
    EXPECT_EQ(change.route, core::EditRoute::Key);
    EXPECT_EQ(box.takeUnchanged(), 0u);
    type(L"c");
    EXPECT_EQ(box.takeUnchanged(), 6u) << "what came before the new key is unchanged";
    const core::TypedChange next = box.takeChange();
    EXPECT_EQ(next.position, 6u);
    EXPECT_EQ(next.added, "c");
}

// The text is read back around the caret, change by change: after each edit it is the whole
// text converted anew; the change taken turns the text before into it, and is the smallest such
// change where the edit was one change (the window takes each change as it comes).
TEST_F(TypingBoxTest, eachEditReadBackNearTheCaretIsTheWholeTextsChange)
{
    const auto key = [this](WPARAM code) {
        SendMessageW(box.handle(), WM_KEYDOWN, code, 1);
        SendMessageW(box.handle(), WM_KEYUP, code, 1);
    };
    const auto caretAt = [this](LONG from, LONG to) {
        CHARRANGE range{from, to};
        SendMessageW(box.handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    };
    const std::wstring longLine(300, L'x');
    struct Edit
    {
        const char* name;
        bool oneChange;
        std::function<void()> make;
    };
    const Edit edits[] = {
        {"nominal: keys at the end", false, [&] { type(L"ab\u7EC3c"); }},
        {"nominal: a key at the end", true, [&] { type(L"e"); }},
        {"nominal: a line end", true, [&] { type(L"\r"); }},
        {"nominal: Backspace at the end", true, [&] { key(VK_BACK); }},
        {"nominal: a key in the middle", true, [&] { caretAt(1, 1), type(L"\u4E60"); }},
        {"nominal: Delete in the middle", true, [&] { caretAt(2, 2), key(VK_DELETE); }},
        {"nominal: a character beyond the plane, in halves", false, [&] { type(L"\U0001F600"); }},
        {"nominal: a selection typed over", true, [&] { caretAt(0, 3), type(L"z"); }},
        {"robustness: a long line", false, [&] { caretAt(-1, -1), type(longLine); }},
        {"robustness: a key at its start", true, [&] { caretAt(0, 0), type(L"q"); }},
        {"robustness: the same character typed over itself", true,
         [&] { caretAt(0, 1), type(L"q"); }},
        {"robustness: a long selection deleted", true, [&] { caretAt(1, 250), key(VK_DELETE); }},
        {"robustness: everything typed over", true, [&] { caretAt(0, -1), type(L"w"); }},
    };
    core::AnsiString before;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.make();
        const core::AnsiString whole = ansiFromBoxText(richBoxText(box.handle()));
        ASSERT_EQ(box.text(), whole);
        const core::TypedChange change = box.takeChange();
        ASSERT_LE(change.position + change.removed, before.size());
        core::AnsiString applied = before;
        applied.replace(change.position, change.removed, change.added);
        EXPECT_EQ(applied, whole);
        if (edit.oneChange) {
            const core::TypedChange smallest = core::changeBetween(before, whole);
            EXPECT_EQ(change.position, smallest.position);
            EXPECT_EQ(change.removed, smallest.removed);
            EXPECT_EQ(change.added, smallest.added);
        }
        before = whole;
    }
}

TEST_F(TypingBoxTest, settingTheTextRaisesOneChange)
{
    box.setText("ab\r\ncd");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.text(), "ab\r\ncd");
    box.setText({});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(box.text(), "");
}

TEST_F(TypingBoxTest, aPasteComesInOnlyWhileTheBoxAllowsIt)
{
    ASSERT_TRUE(putOnClipboard(window.handle(), L"PASTED"));
    struct Row
    {
        const char* name;
        bool allowed;
        bool readOnly;
        const char* text;
    };
    const Row rows[] = {
        {"nominal: before a test the box takes a paste", true, false, "PASTED"},
        {"nominal: a running test refuses it", false, false, ""},
        {"nominal: a finished test's read-only box refuses it", true, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        box.setReadOnly(false);
        box.setText({});
        box.setPasteAllowed(row.allowed);
        box.setReadOnly(row.readOnly);
        SendMessageW(box.handle(), WM_PASTE, 0, 0);
        SendMessageW(box.handle(), WM_CHAR, 22, 1); // Ctrl+V's character
        EXPECT_EQ(box.text(), row.text);
    }
}

TEST_F(TypingBoxTest, anInputMethodsCharactersAreItsCommitsAndALockedBoxTakesNone)
{
    SendMessageW(box.handle(), WM_IME_CHAR, 0x7EC3, 1); // 练
    EXPECT_EQ(box.text(), "\xC1\xB7");
    const core::TypedChange change = box.takeChange();
    EXPECT_EQ(change.added, "\xC1\xB7");
    EXPECT_EQ(change.route, core::EditRoute::InputMethodCommit);
    type(L"a");
    EXPECT_EQ(box.takeChange().route, core::EditRoute::Key) << "a key after the commit is a key";

    box.setReadOnly(true);
    SendMessageW(box.handle(), WM_IME_CHAR, 0x4E60, 1);
    EXPECT_EQ(box.text(), "\xC1\xB7"
                          "a");
}

/** Commits text through the box's input context, as an input method does when a word is chosen. */
bool commitThroughInputContext(HWND box, std::wstring text)
{
    const HIMC context = ImmGetContext(box);
    if (!context)
        return false;
    const bool set = ImmSetCompositionStringW(context, SCS_SETSTR, text.data(),
                                              static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                                              nullptr, 0) != 0;
    const bool done = set && ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0) != 0;
    ImmReleaseContext(box, context);
    return done;
}

TEST_F(TypingBoxTest, aCommitLongerThanATypistCommitsIsRefusedWhole)
{
    std::size_t refusedAt = 0;
    core::AnsiString refused;
    box.OnCommitRefused = [&](std::size_t at, const core::AnsiString& start) {
        refusedAt = at;
        refused = start;
    };
    type(L"ab");
    box.takeChange();
    if (!commitThroughInputContext(box.handle(), L"\u7EC3\u4E60"))
        GTEST_SKIP()
            << "this system's input method manager commits nothing without an input method";
    EXPECT_EQ(box.text(), "ab\xC1\xB7\xCF\xB0");
    EXPECT_EQ(box.takeChange().route, core::EditRoute::InputMethodCommit);
    const std::wstring prepared(65, L'\u7EC3');
    ASSERT_TRUE(commitThroughInputContext(box.handle(), prepared));
    EXPECT_EQ(box.text(), "ab\xC1\xB7\xCF\xB0") << "none of it came in";
    EXPECT_EQ(refusedAt, 6u);
    EXPECT_EQ(refused.size(), 130u);
}

} // namespace
} // namespace quarvel::win
