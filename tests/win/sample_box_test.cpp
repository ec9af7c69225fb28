// The sample box over a real rich edit control: its text, and nothing of it ever copied out.
#include "box_window.h"
#include "win/sample_box.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarvel::win {
namespace {

const core::RichText kSample{"\xC1\xB7\xCF\xB0\r\n\xB4\xF2\xD7\xD6 ab", {}}; // 练习 / 打字 ab

TEST(SampleBox, readsBackTheTextItWasGivenWithCrLfLineEnds)
{
    BoxWindow window;
    SampleBox box(window.handle(), 1);
    box.load(kSample);
    EXPECT_EQ(box.text(), kSample.text);
    EXPECT_EQ(box.takeUnchanged(), 0u) << "a load changes everything";
    EXPECT_EQ(box.takeUnchanged(), kSample.text.size());
    box.colourPrefix(6); // 练习 and its line end red; the text stays as it is
    EXPECT_EQ(box.text(), kSample.text);
}

TEST(SampleBox, everyCharacterGoesToTheKeyGuardAndNoneIntoTheBox)
{
    BoxWindow window;
    SampleBox box(window.handle(), 1);
    box.load(kSample);
    std::vector<char> guarded;
    box.OnKeyPress = [&](char& key) {
        guarded.push_back(key);
        core::Abort();
    };
    struct Row
    {
        const char* name;
        UINT message;
        WPARAM character;
        char guardSees;
    };
    const Row rows[] = {
        {"nominal: a letter", WM_CHAR, 'x', 'x'},
        {"nominal: Ctrl+C's character", WM_CHAR, 3, 3},
        {"nominal: Ctrl+V's character", WM_CHAR, 22, 22},
        {"nominal: Ctrl+X's character", WM_CHAR, 24, 24},
        {"nominal: a Chinese character passes the guard as '?'", WM_CHAR, 0x7EC3, '?'},
        {"robustness: an input method's character", WM_IME_CHAR, 0x7EC3, '?'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        guarded.clear();
        SendMessageW(box.handle(), row.message, row.character, 1);
        ASSERT_EQ(guarded.size(), 1u);
        EXPECT_EQ(guarded[0], row.guardSees);
    }
    // The control is read-only anyway; the guard's abort is what keeps the text as it is.
    SendMessageW(box.handle(), EM_SETOPTIONS, ECOOP_AND, ~static_cast<LPARAM>(ECO_READONLY));
    SendMessageW(box.handle(), WM_CHAR, 'x', 1);
    EXPECT_EQ(box.text(), kSample.text);
}

TEST(SampleBox, neverReachesTheClipboard)
{
    BoxWindow window;
    SampleBox box(window.handle(), 1);
    box.load(kSample);
    ASSERT_TRUE(putOnClipboard(window.handle(), L"BEFORE"));
    SendMessageW(box.handle(), EM_SETSEL, 0, -1);
    for (const UINT message : {WM_COPY, WM_CUT}) {
        SCOPED_TRACE(message);
        SendMessageW(box.handle(), message, 0, 0);
        EXPECT_EQ(clipboardText(window.handle()), L"BEFORE");
    }
    EXPECT_EQ(box.text(), kSample.text) << "nothing was cut";
}

} // namespace
} // namespace quarvel::win
