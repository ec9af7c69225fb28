// The finished test's columns: their names are those of the history's tests table and of the
// hall's results table alike.
#include "finished_test_fields.h"

#include "key_figure_fields.h"

#include <array>

namespace quarvel::core {
namespace {

using T = FinishedTest;
constexpr unsigned kEverywhere = kInSummary | kToHall;

constexpr std::array kOwnFields{
    field<&T::id>("id", FieldType::Text, kEverywhere),
    field<&T::name>("name", FieldType::Text, kEverywhere),
    field<&T::startedUtc>("started_utc", FieldType::Text, kEverywhere),
    field<&T::finishedUtc>("finished_utc", FieldType::Text, kEverywhere),
    field<&T::minutes>("minutes", FieldType::Integer, kEverywhere),
    fieldOrNull<&T::sampleDigit>("sample_digit", kEverywhere),
    // The digest, the host and the curve are most of a row's bytes, and no board line shows them.
    field<&T::sampleSha256>("sample_sha256", FieldType::Text, kToHall),
    field<&T::typedBytes>("typed_bytes", FieldType::Integer, kEverywhere),
    field<&T::correctBytes>("correct_bytes", FieldType::Integer, kEverywhere),
    field<&T::wrongBytes>("wrong_bytes", FieldType::Integer, kEverywhere),
    field<&T::score>("score", FieldType::Integer, kEverywhere),
    field<&T::charsTyped>("chars_typed", FieldType::Integer, kEverywhere),
    field<&T::charsCorrect>("chars_correct", FieldType::Integer, kEverywhere),
    field<&T::speed>("speed", FieldType::Real, kEverywhere),
    field<&T::accuracy>("accuracy", FieldType::Real, kEverywhere),
    field<&T::host>("host", FieldType::Text, kToHall),
    field<&T::typedEvery10s>("typed_every_10s", FieldType::Text, kToHall),
    field<&T::status>("status", FieldType::Text, kEverywhere),
    // Counted from the history's fourth version on; the hall's server keeps no such column.
    field<&T::refusedCommits>("refused_commits", FieldType::Integer, kInSummary, 4, "0"),
    // Kept from the sixth version on, and the bulkiest field of all: a board reads it only in
    // full, to replay the test.
    field<&T::keystrokeLog>("keystroke_log", FieldType::Bytes, kToHall, 6, "x''"),
    // From the seventh version on: the contest round a test was typed in, and how late this
    // PC began it, so that a board ranks a round's tests together and a late one is told.
    field<&T::roundId>("round_id", FieldType::Text, kEverywhere, 7, "''"),
    field<&T::startLatenessMs>("start_lateness_ms", FieldType::Integer, kEverywhere, 7, "0"),
};

// From the eighth version on: the key figures, each where key_figure_fields.h describes it.
constexpr auto kFields = joinedFields(kOwnFields, fieldsOfPart<&T::keys, kKeyFigureFields>());

} // namespace

std::span<const RecordField<FinishedTest>> finishedTestFields()
{
    return kFields;
}

} // namespace quarvel::core
