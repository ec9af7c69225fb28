// The ten-second curve as the stores keep it: its points as decimal numbers joined by commas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::core {

/** "12,40,77" for {12, 40, 77}; empty for a curve with no points. */
std::string curveText(const std::vector<std::int64_t>& curve);

/** What a split does with a point that is no whole number. */
enum class PointNoNumber
{
    /**
     * It ends the curve: text from outside (a contest server) is cut where it stops making
     * sense rather than guessed at.
     */
    EndsCurve,
    /**
     * It reads as the number it starts with (0 when none), and the curve goes on after the
     * next comma: the history's own text is read as it has always been read.
     */
    ReadsAsItsStart
};

/** The points of `text`, at most `mostPoints` of them. */
std::vector<std::int64_t>
splitCurve(std::string_view text, PointNoNumber rule,
           std::size_t mostPoints = std::numeric_limits<std::size_t>::max());

} // namespace quarvel::core
