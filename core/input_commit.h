// How much an input method may commit at once into a running test.
#pragma once

#include <cstddef>

namespace quarvel::core {

/**
 * The most characters one input-method commit may put into the typing box during a test.
 * Pinyin typed by hand commits a word or a sentence at a time, and each input method cuts
 * an unbroken run of pinyin short: measured with their default settings
 * (bench/input_method_commits.sh), fcitx5 commits at most 36 characters at once, however
 * long the pinyin typed before the space, and ibus-libpinyin 23; everyday words and phrases
 * commit 2 to 13. A longer commit is no typing: it comes from the input method's clipboard
 * history or a phrase list, and is refused whole.
 */
constexpr std::size_t kLongestInputMethodCommit = 64;

/** Whether a commit of `characters` characters is typing, as far as its length tells. */
constexpr bool commitIsTyping(std::size_t characters)
{
    return characters <= kLongestInputMethodCommit;
}

/**
 * The fewest key presses a commit of one character needs, in thirds: a commit of n characters
 * with fewer than n / 3 presses since the change before (rounded up) was not composed by keys.
 * Measured with default settings on a keyboard device, the presses counted as the typing box
 * counts them (bench/input_method_keys.sh): fcitx5's pinyin commits a character with 2.25 to
 * 4.5 keys typed in full and 1.14 to 1.5 typed by initials alone (zhrmghg and a full stop, 8
 * keys for 之人民共和国。), its shuangpin (Ziranma) with 2.0 to 2.5, ibus-libpinyin as fcitx5's
 * pinyin; fcitx5's wubi commits a seven-character phrase with its four keys (0.57), and a
 * phrase of any length with those four: one of twelve characters passes at a third of a key a
 * character. A clipboard history's pick (Ctrl+; and a digit) or a quick phrase's hot key
 * spells nothing and is unpaid at any length (KeyLedger); a third of a key a character bounds
 * what a quick phrase's few letters may bring.
 */
inline constexpr std::size_t kLeastThirdsOfAKeyPerCommittedCharacter = 1;

/** The key presses an input method needs at the least to commit `characters` characters. */
constexpr std::size_t keysNeededToCommit(std::size_t characters)
{
    return (characters * kLeastThirdsOfAKeyPerCommittedCharacter + 2) / 3;
}

} // namespace quarvel::core
