// The board's check of a line: its keystroke log replayed and scored against its sample.
#pragma once

#include "board_row.h"
#include "sample_library.h"
#include "typing_flags.h"

#include <string>

namespace quarvel::board {

/** What the organiser sets for the check. */
struct VerdictSettings
{
    /** A sustained speed above this, in characters a minute, is flagged. */
    double speedLimit = kDefaultSpeedLimit;
    /**
     * The samples the organiser named (a folder, a round's text); none: not named. A test on
     * any other sample is never 已核对: its file was the typist's to change.
     */
    const SampleLibrary* organisersSamples = nullptr;
};

/**
 * Sets the line's verdict and flags as the line is made: replays its keystroke log, scores the
 * text it gives against the sample found by the line's digest with the typing program's own
 * scoring pass, and compares the figures with those the line records. A line that does not
 * match takes the replay's figures, by which it then ranks; the recorded ones stay in the
 * verdict. The log and the digest are dropped afterwards: a board of 100,000 lines keeps none.
 */
void checkLine(BoardRow& row, const SampleLibrary& samples, const VerdictSettings& settings = {});

/** The verdict as a line shows it, UTF-8: 已核对, 与记录不符: …, 无法核对: …. */
std::string verdictText(const LineVerdict& verdict);

} // namespace quarvel::board
