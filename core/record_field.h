// A record's fields described once, as a table that every store, sender and reader walks.
#pragma once

#include "curve_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace quarvel::core {

/** How a store keeps a field; the same four kinds in SQLite and in PostgreSQL. */
enum class FieldType
{
    Text,    ///< UTF-8 or ASCII text
    Bytes,   ///< bytes kept as they are: code page 936 text is no UTF-8
    Integer, ///< a whole number, 64 bits
    Real     ///< a double
};

/** A field on its way into or out of a store; std::monostate is a store's NULL. */
using FieldValue = std::variant<std::monostate, std::int64_t, double, std::string>;

/** Where a field is read or sent besides its own store's row. */
enum FieldUse : unsigned
{
    kInSummary = 1u << 0, ///< read for a results board, which leaves out the bulky fields
    kToHall = 1u << 1     ///< sent to the contest hall's server, which has a column for it
};

/** One column of a record: its name in every store, its type, and how it is got and set. */
template <typename Record> struct RecordField
{
    const char* column; ///< the column's name, the same in each store that keeps it
    FieldType type;
    FieldValue (*get)(const Record&);
    void (*set)(Record&, FieldValue&&);
    unsigned uses = 0;    ///< FieldUse bits
    int sinceVersion = 1; ///< the history's version that brought the column in
    /** What a history older than sinceVersion reads in its place, as an SQL literal. */
    const char* before = "NULL";

    bool usedFor(FieldUse use) const { return (uses & use) != 0; }
};

namespace field_detail {

template <typename Value> struct IsOptional : std::false_type
{
};
template <typename Value> struct IsOptional<std::optional<Value>> : std::true_type
{
};

template <typename Record, typename Value> Record recordOf(Value Record::*);
template <typename Record, typename Value> Value valueOf(Value Record::*);

template <auto Member> using RecordOf = decltype(recordOf(Member));
template <auto Member> using ValueOf = decltype(valueOf(Member));

inline std::int64_t integerOf(const FieldValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return *integer;
    if (const auto* real = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*real);
    return 0;
}

inline double realOf(const FieldValue& value)
{
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*integer);
    return 0;
}

inline std::string textOf(FieldValue&& value)
{
    if (auto* text = std::get_if<std::string>(&value))
        return std::move(*text);
    return {};
}

/** A value as a store keeps it: numbers as numbers, a flag as 0 or 1, a curve as text. */
template <typename Value> FieldValue valueOfMember(const Value& value)
{
    if constexpr (IsOptional<Value>::value)
        return value ? valueOfMember(*value) : FieldValue{};
    else if constexpr (std::is_same_v<Value, std::string>)
        return value;
    else if constexpr (std::is_same_v<Value, std::vector<std::int64_t>>)
        return curveText(value);
    else if constexpr (std::is_same_v<Value, bool>)
        return std::int64_t{value ? 1 : 0};
    else if constexpr (std::is_integral_v<Value>)
        return static_cast<std::int64_t>(value);
    else
        return static_cast<double>(value);
}

/** A value from what a store gave back; a NULL is the type's zero, or none where it may be. */
template <typename Value> void setMember(Value& into, FieldValue&& value)
{
    if constexpr (IsOptional<Value>::value) {
        if (std::holds_alternative<std::monostate>(value)) {
            into.reset();
        } else {
            typename Value::value_type held{};
            setMember(held, std::move(value));
            into = std::move(held);
        }
    } else if constexpr (std::is_same_v<Value, std::string>)
        into = textOf(std::move(value));
    else if constexpr (std::is_same_v<Value, std::vector<std::int64_t>>)
        into = splitCurve(textOf(std::move(value)), PointNoNumber::ReadsAsItsStart);
    else if constexpr (std::is_same_v<Value, bool>)
        into = integerOf(value) != 0;
    else if constexpr (std::is_integral_v<Value>)
        into = static_cast<Value>(integerOf(value));
    else
        into = static_cast<Value>(realOf(value));
}

template <auto Member> FieldValue get(const RecordOf<Member>& record)
{
    return valueOfMember(record.*Member);
}

template <auto Member> void set(RecordOf<Member>& record, FieldValue&& value)
{
    setMember(record.*Member, std::move(value));
}

/** A field of a part of the record (a member struct), by the part's own table. */
template <auto Part, const auto& PartFields, std::size_t Index>
FieldValue getInPart(const RecordOf<Part>& record)
{
    return PartFields[Index].get(record.*Part);
}

template <auto Part, const auto& PartFields, std::size_t Index>
void setInPart(RecordOf<Part>& record, FieldValue&& value)
{
    PartFields[Index].set(record.*Part, std::move(value));
}

template <auto Part, const auto& PartFields, std::size_t... Index>
constexpr auto partFields(std::index_sequence<Index...>)
{
    return std::array<RecordField<RecordOf<Part>>, sizeof...(Index)>{RecordField<RecordOf<Part>>{
        PartFields[Index].column, PartFields[Index].type, &getInPart<Part, PartFields, Index>,
        &setInPart<Part, PartFields, Index>, PartFields[Index].uses, PartFields[Index].sinceVersion,
        PartFields[Index].before}...};
}

/** A number where -1 means none: kept as NULL, and NULL read back as -1. */
template <auto Member> FieldValue getOrNull(const RecordOf<Member>& record)
{
    const auto value = record.*Member;
    return value < 0 ? FieldValue{} : FieldValue{static_cast<std::int64_t>(value)};
}

template <auto Member> void setOrNull(RecordOf<Member>& record, FieldValue&& value)
{
    using Value = ValueOf<Member>;
    record.*Member = std::holds_alternative<std::monostate>(value)
                         ? Value{-1}
                         : static_cast<Value>(integerOf(value));
}

} // namespace field_detail

/** The member kept as its own type in the column. */
template <auto Member>
constexpr RecordField<field_detail::RecordOf<Member>> field(const char* column, FieldType type,
                                                            unsigned uses = 0, int sinceVersion = 1,
                                                            const char* before = "NULL")
{
    return {column,       type,  &field_detail::get<Member>, &field_detail::set<Member>, uses,
            sinceVersion, before};
}

/** A number whose -1 stands for none, kept as NULL. */
template <auto Member>
constexpr RecordField<field_detail::RecordOf<Member>> fieldOrNull(const char* column,
                                                                  unsigned uses = 0)
{
    return {column, FieldType::Integer, &field_detail::getOrNull<Member>,
            &field_detail::setOrNull<Member>, uses};
}

/**
 * The fields of a member struct `Part` (a group of figures kept together), described once by
 * `PartFields`, as fields of the record that holds it: a record takes in a whole group with
 * one line of its table.
 */
template <auto Part, const auto& PartFields> constexpr auto fieldsOfPart()
{
    return field_detail::partFields<Part, PartFields>(
        std::make_index_sequence<std::size(PartFields)>{});
}

/** Two tables of fields as one, the first's fields first. */
template <typename Record, std::size_t First, std::size_t Second>
constexpr std::array<RecordField<Record>, First + Second>
joinedFields(const std::array<RecordField<Record>, First>& first,
             const std::array<RecordField<Record>, Second>& second)
{
    std::array<RecordField<Record>, First + Second> both{};
    for (std::size_t i = 0; i < First; ++i)
        both[i] = first[i];
    for (std::size_t i = 0; i < Second; ++i)
        both[First + i] = second[i];
    return both;
}

/** A field of one record and the field of another kept under the same column and type. */
template <typename From, typename To> struct SharedField
{
    const RecordField<From>* from;
    const RecordField<To>* to;
};

/** The fields two tables share, found once for records copied many times. */
template <typename From, typename To>
std::vector<SharedField<From, To>> sharedFields(std::span<const RecordField<From>> from,
                                                std::span<const RecordField<To>> to)
{
    std::vector<SharedField<From, To>> shared;
    for (const RecordField<From>& field : from)
        for (const RecordField<To>& into : to)
            if (field.type == into.type && std::string_view(field.column) == into.column)
                shared.push_back({&field, &into});
    return shared;
}

/** Copies each shared field of `source` to `target`. */
template <typename From, typename To>
void copyFields(std::span<const SharedField<From, To>> shared, const From& source, To& target)
{
    for (const SharedField<From, To>& field : shared)
        field.to->set(target, field.from->get(source));
}

/**
 * Copies each field of `source` to the field of `target` kept under the same column with the
 * same type, so that what two records share comes across without being named once more.
 */
template <typename From, typename To>
void copySharedFields(std::span<const RecordField<From>> from, std::span<const RecordField<To>> to,
                      const From& source, To& target)
{
    const std::vector<SharedField<From, To>> shared = sharedFields(from, to);
    copyFields(std::span<const SharedField<From, To>>(shared), source, target);
}

} // namespace quarvel::core
