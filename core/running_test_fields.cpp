// The running test's columns, as the history's running_tests table names them.
#include "running_test_fields.h"

#include <array>

namespace quarvel::core {
namespace {

using T = RunningTest;

constexpr std::array kFields{
    field<&T::id>("id", FieldType::Text),
    field<&T::name>("name", FieldType::Bytes),
    field<&T::minutes>("minutes", FieldType::Integer),
    // Kept as it is, -1 too: the column takes no NULL.
    field<&T::sampleDigit>("sample_digit", FieldType::Integer),
    field<&T::sampleSha256>("sample_sha256", FieldType::Text),
    field<&T::secondsLeft>("seconds_left", FieldType::Integer),
    field<&T::typed>("typed", FieldType::Bytes),
    field<&T::typedBytes>("typed_bytes", FieldType::Integer),
    field<&T::correctBytes>("correct_bytes", FieldType::Integer),
    field<&T::wrongBytes>("wrong_bytes", FieldType::Integer),
    field<&T::score>("score", FieldType::Integer),
    field<&T::charsTyped>("chars_typed", FieldType::Integer),
    field<&T::charsCorrect>("chars_correct", FieldType::Integer),
    field<&T::startedUtc>("started_ms", FieldType::Integer),
    field<&T::typedEvery10s>("typed_every_10s", FieldType::Text),
    field<&T::resumed>("resumed", FieldType::Integer),
    field<&T::refusedCommits>("refused_commits", FieldType::Integer, 0, 4, "0"),
    // Saved with every second, so that a resume goes on with the log where it stood.
    field<&T::keystrokeLog>("keystroke_log", FieldType::Bytes, 0, 6, "x''"),
    // A test broken off in a round stays in it, whichever way it is taken up.
    field<&T::roundId>("round_id", FieldType::Text, 0, 7, "''"),
    field<&T::startLatenessMs>("start_lateness_ms", FieldType::Integer, 0, 7, "0"),
};

} // namespace

std::span<const RecordField<RunningTest>> runningTestFields()
{
    return kFields;
}

} // namespace quarvel::core
