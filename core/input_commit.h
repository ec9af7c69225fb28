// How much an input method may commit at once into a running test.
#pragma once

#include <cstddef>

namespace quarvel::core {

/**
 * The most characters one input-method commit may put into the typing box during a test.
 * Pinyin typed by hand commits a word or a sentence at a time: at most 20 characters with
 * fcitx5 and 24 with ibus-libpinyin, whatever is typed before the space (both cut the
 * pinyin short at their longest input). A longer commit is no typing: it comes from the input
 * method's clipboard history or a phrase list, and is refused whole.
 */
constexpr std::size_t kLongestInputMethodCommit = 32;

/** Whether a commit of `characters` characters is typing, as far as its length tells. */
constexpr bool commitIsTyping(std::size_t characters)
{
    return characters <= kLongestInputMethodCommit;
}

} // namespace quarvel::core
