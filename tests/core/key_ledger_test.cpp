// The typing box's changes paid from the session's key presses: a keyboard's, XTEST's, a
// program's own key events, and commits with as many keys as typing them takes, or far fewer.
#include "core/input_commit.h"
#include "core/key_ledger.h"

#include <gtest/gtest.h>

using namespace quarvel::core;

namespace {

constexpr std::uint8_t kA = 38;
constexpr std::uint8_t kB = 56;
constexpr std::uint8_t kBackspace = 22;

/** A key pressed by `device`, its event reaching the window at `time`, and released. */
void tap(KeyLedger& ledger, std::uint8_t keycode, KeyDevice device, std::uint32_t time,
         bool erases = false)
{
    ledger.devicePressed(keycode, device, erases);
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
    ledger.devicePressed(kA, KeyDevice::Keyboard, false);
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
    tap(ledger, kBackspace, KeyDevice::Keyboard, 2, true);
    tap(ledger, kBackspace, KeyDevice::Keyboard, 3, true);
    tap(ledger, kBackspace, KeyDevice::Xtest, 4, true);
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
    ledger.devicePressed(kA, KeyDevice::Keyboard, false);
    EXPECT_EQ(ledger.payForKey(std::nullopt).source, KeySource::Keyboard);
    EXPECT_FALSE(ledger.takeStamp(5, kA)) << "no such event came";
}

} // namespace
