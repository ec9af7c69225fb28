// A round's progress described once: what a seat sends, what the server adds, and the names
// that every copy of it (the hall's rows, a board's report, a race's seat) goes by.
#pragma once

#include "record_field.h"
#include "round_progress.h"

#include <array>

namespace quarvel::core {

/**
 * Every field of RoundProgress under its column: those a seat sends (kToHall) are the columns of
 * the hall's round_progress table, the others the server's own (the seat's login, its start,
 * its lateness, the report's time). A figure more that a seat streams is one line here, its
 * member and a migration of the hall that gives the table its column.
 */
inline constexpr std::array kRoundProgressFields{
    field<&RoundProgress::seat>("seat", FieldType::Text),
    field<&RoundProgress::startedAtMs>("started_at_ms", FieldType::Integer),
    field<&RoundProgress::latenessMs>("lateness_ms", FieldType::Integer),
    field<&RoundProgress::sentAtMs>("sent_at_ms", FieldType::Integer),
    field<&RoundProgress::typedBytes>("typed_bytes", FieldType::Integer, kToHall),
    field<&RoundProgress::correctBytes>("correct_bytes", FieldType::Integer, kToHall),
    field<&RoundProgress::wrongBytes>("wrong_bytes", FieldType::Integer, kToHall),
    // The bulky one: a board asks for it only where the report has moved since its last read.
    field<&RoundProgress::keystrokeLog>("keystroke_log", FieldType::Bytes, kToHall),
    // The seat's own word, given with its start: only ever shown.
    field<&RoundProgress::name>("name", FieldType::Text),
};

} // namespace quarvel::core
