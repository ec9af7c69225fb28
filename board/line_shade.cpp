// The flags are asked for their text: a flag added to TypingFlags colours its line at once.
#include "line_shade.h"

#include "typing_flags.h"

namespace quarvel::board {

LineShade shadeOf(const BoardRow& row)
{
    if (row.verdict.kind == VerdictKind::Mismatch)
        return LineShade::Mismatch;
    if (row.inSeveralSources || row.looksLikeAnother || row.status != "finished" ||
        row.refusedCommits > 0 || !flagsText(row.verdict.flags).empty())
        return LineShade::Flagged;
    if (row.verdict.kind == VerdictKind::Unverifiable)
        return LineShade::Unchecked;
    return LineShade::Clean;
}

std::optional<ShadeColour> colourOf(LineShade shade)
{
    switch (shade) {
    case LineShade::Clean:
        return std::nullopt;
    case LineShade::Unchecked:
        return ShadeColour{0xE4, 0xE4, 0xE4};
    case LineShade::Flagged:
        return ShadeColour{0xFF, 0xDD, 0x99};
    case LineShade::Mismatch:
        return ShadeColour{0xFF, 0xB8, 0xB8};
    }
    return std::nullopt;
}

} // namespace quarvel::board
