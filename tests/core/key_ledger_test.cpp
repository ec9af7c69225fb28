// The typing box's changes paid from the session's key presses: a keyboard's, XTEST's, a
// program's own key events, and commits with as many keys as typing them takes, or far fewer.
#include "core/input_commit.h"
#include "core/key_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using namespace quarvel::core;

namespace {

constexpr std::uint8_t kA = 38;
constexpr std::uint8_t kB = 56;
constexpr std::uint8_t kBackspace = 22;

/** A key pressed by `device`, its event reaching the window at `time`, and released. */
void tap(KeyLedger& ledger, std::uint8_t keycode, KeyDevice device, std::uint32_t time,
         KeyRole role = KeyRole::Composing)
{
    ledger.devicePressed(keycode, device, role);
    ledger.keyReached(time, keycode, false);
    ledger.deviceReleased(keycode);
}

TEST(KeyLedger, EachKeyIsPaidByTheDeviceThatPressedIt)
{
    struct Case
    {
        const char* name;
        KeyDevice device;
        bool synthetic;
        KeySource source;
        std::uint32_t presses;
    };
    const Case cases[] = {
        {"nominal: a keyboard's key", KeyDevice::Keyboard, false, KeySource::Keyboard, 1},
        {"nominal: an XTEST key", KeyDevice::Xtest, false, KeySource::Xtest, 0},
        {"nominal: a key event a program sent", KeyDevice::Keyboard, true, KeySource::Synthetic, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLedger ledger;
        if (c.synthetic) {
            ledger.keyReached(0, kA, true);
        } else {
            tap(ledger, kA, c.device, 100);
        }
        const KeyPayment payment = ledger.payForKey(ledger.takeStamp(c.synthetic ? 0 : 100, kA));
        EXPECT_EQ(payment.source, c.source);
        EXPECT_EQ(payment.presses, c.presses);
        EXPECT_EQ(unpaid(payment.source), c.source != KeySource::Keyboard);
    }
}

TEST(KeyLedger, AKeyHandledLateIsPaidByItsOwnPressNotByTheNextOnes)
{
    // Both keys come through the session before the window handles the first.
    KeyLedger ledger;
    tap(ledger, kA, KeyDevice::Keyboard, 10);
    tap(ledger, kB, KeyDevice::Xtest, 11);
    const KeyPayment first = ledger.payForKey(ledger.takeStamp(10, kA));
    EXPECT_EQ(first.source, KeySource::Keyboard);
    EXPECT_EQ(first.presses, 1u);
    EXPECT_EQ(ledger.payForKey(ledger.takeStamp(11, kB)).source, KeySource::Xtest);
}

TEST(KeyLedger, AHeldKeyPaysForItsRepeats)
{
    KeyLedger ledger;
    ledger.devicePressed(kA, KeyDevice::Keyboard, KeyRole::Composing);
    for (std::uint32_t time = 0; time < 3; ++time)
        ledger.keyReached(time, kA, false);
    EXPECT_EQ(ledger.payForKey(ledger.takeStamp(0, kA)).presses, 1u);
    const KeyPayment repeat = ledger.payForKey(ledger.takeStamp(2, kA));
    EXPECT_EQ(repeat.source, KeySource::Keyboard);
    EXPECT_EQ(repeat.presses, 0u) << "a repeat presses nothing";
}

TEST(KeyLedger, BackspacesAreCountedAmongThePresses)
{
    KeyLedger ledger;
    tap(ledger, kA, KeyDevice::Keyboard, 1);
    tap(ledger, kBackspace, KeyDevice::Keyboard, 2, KeyRole::Erasing);
    tap(ledger, kBackspace, KeyDevice::Keyboard, 3, KeyRole::Erasing);
    tap(ledger, kBackspace, KeyDevice::Xtest, 4, KeyRole::Erasing);
    const KeyPayment payment = ledger.payForCommit(1);
    EXPECT_EQ(payment.presses, 3u);
    EXPECT_EQ(payment.backspaces, 2u) << "XTEST's Backspace is no keyboard's";
    EXPECT_EQ(ledger.payForEdit().presses, 0u) << "what paid once pays no more";
}

TEST(KeyLedger, ACommitNeedsTheKeysThatComposeIt)
{
    struct Case
    {
        const char* name;
        std::size_t keyboardPresses;
        std::size_t xtestPresses;
        std::size_t characters;
        KeySource source;
    };
    const Case cases[] = {
        {"nominal: nihao and a space for 你好", 6, 0, 2, KeySource::Keyboard},
        {"nominal: the initials of a long word", 7, 0, 7, KeySource::Keyboard},
        {"nominal: just the keys needed", keysNeededToCommit(40), 0, 40, KeySource::Keyboard},
        {"robustness: a clipboard history's pick, 60 characters for 3 keys", 3, 0, 60,
         KeySource::TooFewKeys},
        {"robustness: one key short", keysNeededToCommit(40) - 1, 0, 40, KeySource::TooFewKeys},
        {"robustness: pinyin typed by XTEST", 0, 6, 2, KeySource::Xtest},
        {"robustness: a commit with no key at all", 0, 0, 1, KeySource::TooFewKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLedger ledger;
        std::uint32_t time = 0;
        for (std::size_t i = 0; i < c.keyboardPresses; ++i)
            tap(ledger, kA, KeyDevice::Keyboard, ++time);
        for (std::size_t i = 0; i < c.xtestPresses; ++i)
            tap(ledger, kA, KeyDevice::Xtest, ++time);
        const KeyPayment payment = ledger.payForCommit(c.characters);
        EXPECT_EQ(payment.source, c.source);
        EXPECT_EQ(payment.presses, c.keyboardPresses);
    }
}

/**
 * Keys as a typist presses them: a letter or a mark composes, a digit selects, ' ' is Space,
 * '\b' Backspace; '^' presses Ctrl and, the next time, lets it go; '#' the same for Super.
 */
void typeKeys(KeyLedger& ledger, std::string_view keys)
{
    constexpr std::uint8_t kCtrl = 37;
    constexpr std::uint8_t kSuper = 133;
    bool ctrl = false;
    bool super = false;
    const auto hold = [&](bool& held, std::uint8_t keycode) {
        held = !held;
        if (held)
            ledger.devicePressed(keycode, KeyDevice::Keyboard, KeyRole::Chording);
        else
            ledger.deviceReleased(keycode);
    };
    for (const char key : keys) {
        if (key == '^') {
            hold(ctrl, kCtrl);
            continue;
        }
        if (key == '#') {
            hold(super, kSuper);
            continue;
        }
        KeyRole role = KeyRole::Composing;
        if (key >= '0' && key <= '9')
            role = KeyRole::Selecting;
        else if (key == ' ')
            role = KeyRole::Other;
        else if (key == '\b')
            role = KeyRole::Erasing;
        const auto keycode = static_cast<std::uint8_t>(key);
        ledger.devicePressed(keycode, KeyDevice::Keyboard, role);
        ledger.deviceReleased(keycode);
    }
}

TEST(KeyLedger, ACommitChosenByHotKeysAndDigitsAloneIsUnpaid)
{
    struct Case
    {
        const char* name;
        std::string_view keys;
        std::size_t characters;
        KeySource source;
        std::uint32_t presses;
    };
    const Case cases[] = {
        {"nominal: pinyin in full, nihao and Space for 你好", "nihao ", 2, KeySource::Keyboard, 6},
        {"nominal: pinyin by initials, jttqhh for 今天天气很好", "jttqhh ", 6, KeySource::Keyboard,
         7},
        {"nominal: initials and the candidate's digit, 中华人民共和国", "zhrmghg1", 7,
         KeySource::Keyboard, 8},
        {"nominal: shuangpin, nihk for 你好", "nihk ", 2, KeySource::Keyboard, 5},
        {"nominal: a Chinese mark alone", ",", 1, KeySource::Keyboard, 1},
        {"nominal: corrected before its commit", "nihap\bo2", 2, KeySource::Keyboard, 8},
        {"nominal: Ctrl+Space puts the input method on, then pinyin", "^ ^women ", 2,
         KeySource::Keyboard, 8},
        {"robustness: a clipboard piece, Ctrl+; then 1", "^;^1", 4, KeySource::TooFewKeys, 3},
        {"robustness: a clipboard piece of one character", "^;^1", 1, KeySource::TooFewKeys, 3},
        {"robustness: a clipboard piece chosen by Space", "^;^ ", 2, KeySource::TooFewKeys, 3},
        {"robustness: a quick phrase by its hot key and a digit", "#`#1", 4, KeySource::TooFewKeys,
         3},
        {"robustness: a quick phrase's two letters for a sentence", "#`#dt ", 20,
         KeySource::TooFewKeys, 5},
        {"robustness: a digit alone after the last commit", "2", 2, KeySource::TooFewKeys, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLedger ledger;
        typeKeys(ledger, c.keys);
        const KeyPayment payment = ledger.payForCommit(c.characters);
        EXPECT_EQ(payment.source, c.source);
        EXPECT_EQ(payment.presses, c.presses) << "a chord's key is pressed once";
    }
}

TEST(KeyLedger, ALetterAfterAChordComposesAgain)
{
    // The letters pressed with Ctrl held pay nothing of the pinyin typed once it is let go.
    KeyLedger ledger;
    typeKeys(ledger, "^;^1");
    EXPECT_EQ(ledger.payForCommit(2).source, KeySource::TooFewKeys);
    typeKeys(ledger, "nihao ");
    EXPECT_EQ(ledger.payForCommit(2).source, KeySource::Keyboard);
    ledger.devicePressed(37, KeyDevice::Keyboard, KeyRole::Chording);
    ledger.devicePressed(37, KeyDevice::Keyboard, KeyRole::Chording); // Ctrl's repeat
    ledger.deviceReleased(37);
    typeKeys(ledger, "wm ");
    EXPECT_EQ(ledger.payForCommit(2).source, KeySource::Keyboard) << "a repeat opens no chord";
}

TEST(KeyLedger, TheKeyThatEndsAWordWithAMarkPaysForTheWordAndTheMark)
{
    // fcitx5 commits 你好 and then ， for nihao and a comma: the mark has no press of its own.
    struct Case
    {
        const char* name;
        std::size_t second;
        bool keyBetween;
        KeySource source;
    };
    const Case cases[] = {
        {"nominal: the mark after the word", 1, false, KeySource::Keyboard},
        {"robustness: more after the word than its keys could type", 40, false,
         KeySource::TooFewKeys},
        {"robustness: a commit after another change, with no key of its own", 1, true,
         KeySource::TooFewKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLedger ledger;
        typeKeys(ledger, "nihao,");
        EXPECT_EQ(ledger.payForCommit(2).source, KeySource::Keyboard);
        if (c.keyBetween)
            ledger.payForEdit();
        const KeyPayment second = ledger.payForCommit(c.second);
        EXPECT_EQ(second.source, c.source);
        EXPECT_EQ(second.presses, 0u) << "the keys paid once";
    }
}

TEST(KeyLedger, WithoutTheDevicesNothingIsConfirmed)
{
    KeyLedger ledger(false);
    EXPECT_EQ(ledger.payForKey(std::nullopt).source, KeySource::Unconfirmed);
    EXPECT_EQ(ledger.payForCommit(60).source, KeySource::Unconfirmed);
    EXPECT_FALSE(unpaid(KeySource::Unconfirmed));
}

TEST(KeyLedger, AnEditWithNoKeyIsUnpaidAndAKeyWithoutItsEventIsPaidByThePresses)
{
    KeyLedger ledger;
    EXPECT_EQ(ledger.payForEdit().source, KeySource::NoKey);
    EXPECT_EQ(ledger.payForKey(std::nullopt).source, KeySource::NoKey);
    ledger.devicePressed(kA, KeyDevice::Keyboard, KeyRole::Composing);
    EXPECT_EQ(ledger.payForKey(std::nullopt).source, KeySource::Keyboard);
    EXPECT_FALSE(ledger.takeStamp(5, kA)) << "no such event came";
}

} // namespace
