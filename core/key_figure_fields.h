// The key figures described once: the history's and the hall's columns, the board's titles,
// how each is shown and how far it may go.
#pragma once

#include "key_figures.h"
#include "record_field.h"

#include <array>
#include <cstddef>

namespace quarvel::core {

/** How a figure is written in a cell. */
enum class FigureForm
{
    Count,       ///< a whole number
    OneDecimal,  ///< a speed, "85.5"
    TwoDecimals, ///< a rate, "4.25"
    Percent      ///< a share of 0 to 1, "96.5%"
};

/** One key figure: its field, its title on a board, its form, and the largest it can be. */
struct KeyFigureColumn
{
    RecordField<KeyFigures> field;
    const char* title; ///< UTF-8, as the board and the typist's page title it
    FigureForm form;
    /** Far above what any typist reaches: a store refuses more as no test's. */
    double highest;
    /** The hall's schema version that brought its column in (hall/key_figures_schema.h). */
    int hallVersion;
};

/**
 * Every key figure, in the order of the columns that hold them: added with the history's eighth
 * version and the hall's ninth, and read as none from a store before them. A new figure is one
 * line here (with the versions of both stores that bring it), its member in KeyFigures and its
 * count in KeyCount; each store's migration to those versions makes its column from this line.
 */
inline constexpr KeyFigureColumn kKeyFigureColumns[] = {
    {field<&KeyFigures::keysASecond>("keys_a_second", FieldType::Real, kInSummary | kToHall, 8),
     "击键", FigureForm::TwoDecimals, 1000, 9},
    {field<&KeyFigures::keysACharacter>("keys_a_character", FieldType::Real, kInSummary | kToHall,
                                        8),
     "码长", FigureForm::TwoDecimals, 1e6, 9},
    {field<&KeyFigures::corrections>("corrections", FieldType::Integer, kInSummary | kToHall, 8),
     "回改", FigureForm::Count, 1e9, 9},
    {field<&KeyFigures::backspaces>("backspaces", FieldType::Integer, kInSummary | kToHall, 8),
     "退格", FigureForm::Count, 1e9, 9},
    {field<&KeyFigures::keyAccuracy>("key_accuracy", FieldType::Real, kInSummary | kToHall, 8),
     "键准", FigureForm::Percent, 1, 9},
};

inline constexpr std::size_t kKeyFigureCount = std::size(kKeyFigureColumns);

namespace field_detail {
template <std::size_t... Index>
constexpr std::array<RecordField<KeyFigures>, sizeof...(Index)>
keyFigureFields(std::index_sequence<Index...>)
{
    return {kKeyFigureColumns[Index].field...};
}
} // namespace field_detail

/** The key figures' fields alone, for a record that holds a KeyFigures to take them in. */
inline constexpr std::array<RecordField<KeyFigures>, kKeyFigureCount> kKeyFigureFields =
    field_detail::keyFigureFields(std::make_index_sequence<kKeyFigureCount>{});

} // namespace quarvel::core
