// Whether a round's final result goes on from the progress its seat streamed while it ran.
#pragma once

#include "board_row.h"
#include "sample_library.h"
#include "seat_report.h"
#include "verdict.h"

#include "core/ansi_text.h"

#include <string_view>

namespace quarvel::board {

/**
 * The final log against the last streamed report: every change of the streamed log must be the
 * final log's change at the same place, field by field, and the streamed counts must be what
 * the streamed log replays to (scored against `sample` where it is known; without it only the
 * bytes typed are checked). A log that does not read differs.
 */
ProgressAgreement agreementOf(std::string_view finalLog, const SeatReport& streamed,
                              const core::AnsiString* sample);

/**
 * checkLine, and for a round's line whose seat streamed its progress, its agreement with the
 * last report (`streamed`, none when nothing came), set among the line's flags; for any hall's
 * line, whether the server watched it typed (live_witness.h).
 */
void checkRoundLine(BoardRow& row, const SampleLibrary& samples, const VerdictSettings& settings,
                    const SeatReport* streamed);

} // namespace quarvel::board
