// A reported test's columns: where its members are named otherwise (correct, wrong), the
// column says which of the finished test's figures each one is.
#include "reported_test_fields.h"

#include "key_figure_fields.h"

#include <array>

namespace quarvel::core {
namespace {

using T = ReportedTest;

constexpr std::array kOwnFields{
    field<&T::id>("id", FieldType::Text),
    field<&T::name>("name", FieldType::Text),
    field<&T::finishedUtc>("finished_utc", FieldType::Text),
    field<&T::minutes>("minutes", FieldType::Integer),
    fieldOrNull<&T::sampleDigit>("sample_digit"),
    field<&T::sampleSha256>("sample_sha256", FieldType::Text),
    field<&T::correct>("correct_bytes", FieldType::Integer),
    field<&T::wrong>("wrong_bytes", FieldType::Integer),
    field<&T::score>("score", FieldType::Integer),
    field<&T::speed>("speed", FieldType::Real),
    field<&T::accuracy>("accuracy", FieldType::Real),
    field<&T::status>("status", FieldType::Text),
    field<&T::roundId>("round_id", FieldType::Text),
    field<&T::startLatenessMs>("start_lateness_ms", FieldType::Integer),
};

constexpr auto kFields = joinedFields(kOwnFields, fieldsOfPart<&T::keys, kKeyFigureFields>());

} // namespace

std::span<const RecordField<ReportedTest>> reportedTestFields()
{
    return kFields;
}

} // namespace quarvel::core
