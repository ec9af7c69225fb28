// How a line stands out: the same colour in the window, the PDF and the XLSX.
#pragma once

#include "board_row.h"

#include <cstdint>
#include <optional>

namespace quarvel::board {

/** What a line's colour says; only a line verified and unflagged is left white. */
enum class LineShade : std::uint8_t
{
    Clean,     ///< 已核对, no flag, a finished test, a name no other looks like
    Unchecked, ///< 无法核对 and nothing else: the figures are the file's word alone
    Flagged,   ///< a flag, a 重名 or a test not finished, whatever its verdict says otherwise
    Mismatch   ///< 与记录不符: it ranks by the replay's figures
};

LineShade shadeOf(const BoardRow& row);

/** A background colour as red, green and blue. */
struct ShadeColour
{
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    /** As 0xRRGGBB. */
    std::uint32_t rgb() const
    {
        return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
    }
};

/** The background of a shade; none for a clean line. Pale enough to print in black on. */
std::optional<ShadeColour> colourOf(LineShade shade);

} // namespace quarvel::board
