// What a typist's name may hold so that it shows as itself wherever it is stored or sent.
#pragma once

#include "ansi_text.h"

#include <cstddef>
#include <span>

namespace quarvel::core {

/** The most characters a name may have: a contest server keeps no longer one. */
inline constexpr std::size_t kLongestName = 1000;

/** A range of code points, both ends included. */
struct CodePointRange
{
    char32_t first;
    char32_t last;
};

/**
 * The characters a name may not hold: controls, and those that show nothing themselves but
 * change how the others show (bidirectional overrides and isolates, zero-width characters,
 * fillers, variation selectors, tags). With them a name can read as another typist's.
 */
std::span<const CodePointRange> invisibleCharacters();

/**
 * Whether the name (code page 936) can stand for its typist: at most kLongestName characters,
 * none of them invisible or a byte that forms no character.
 */
bool nameShowsAsItself(const AnsiString& name);

} // namespace quarvel::core
