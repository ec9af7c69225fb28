// A text with character runs, as a sample or notice file puts it into the sample box.
#pragma once

#include "ansi_text.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quarvel::core {

/** An RGB colour. */
struct Rgb
{
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

/** Character format of a run; unset fields take the box's own font. */
struct CharFormat
{
    AnsiString fontName;       ///< empty: the box's font
    int halfPoints = 0;        ///< font size in half points; 0: the box's size
    std::optional<Rgb> colour; ///< nothing: the box's text colour
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const CharFormat&) const = default;
};

/** `length` bytes of the text from `start` on, in one format. */
struct TextRun
{
    std::size_t start = 0;
    std::size_t length = 0;
    CharFormat format;
    bool operator==(const TextRun&) const = default;
};

/** Code page 936 text, lines separated by CR LF, and the runs that format it (none: plain). */
struct RichText
{
    AnsiString text;
    std::vector<TextRun> runs;
};

} // namespace quarvel::core
