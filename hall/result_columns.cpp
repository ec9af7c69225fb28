// The seat's rights are made from the same list as the columns, so that a field a seat sends is
// never one it may not insert, nor a right left on a column no seat fills.
#include "result_columns.h"

#include "field_parameter.h"

#include "core/finished_test_fields.h"
#include "core/key_figure_fields.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace quarvel::hall {

namespace {

/** The columns of a seat's figures other than the key figures, as each version made them. */
const ResultColumn kOwnColumns[] = {
    {"id", "uuid NOT NULL"},
    {"name", "text NOT NULL CHECK (length(name) <= 1000)"},
    {"started_utc", "timestamptz NOT NULL"},
    {"finished_utc", "timestamptz NOT NULL"},
    {"minutes", "integer NOT NULL CHECK (minutes BETWEEN 0 AND 100000)"},
    {"sample_digit", "integer CHECK (sample_digit BETWEEN 0 AND 9)"},
    {"sample_sha256", "text NOT NULL CHECK (length(sample_sha256) <= 64)"},
    {"typed_bytes", "bigint NOT NULL"},
    {"correct_bytes", "bigint NOT NULL"},
    {"wrong_bytes", "bigint NOT NULL"},
    {"score", "bigint NOT NULL"},
    {"chars_typed", "bigint NOT NULL"},
    {"chars_correct", "bigint NOT NULL"},
    {"speed", "double precision NOT NULL"},
    {"accuracy", "double precision NOT NULL"},
    {"host", "text NOT NULL CHECK (length(host) <= 255)"},
    {"typed_every_10s", "text NOT NULL CHECK (length(typed_every_10s) <= 1000000)"},
    {"status", "text NOT NULL CHECK (length(status) <= 20)"},
    // Rows from before a column read as having none.
    {"keystroke_log", "bytea NOT NULL DEFAULT ''::bytea", 4},
    {"round_id", "text NOT NULL DEFAULT ''", 5},
    {"start_lateness_ms", "bigint NOT NULL DEFAULT 0", 5},
};

/** A bound as the server reads it back the same: 1000000, not 1e+06. */
std::string boundText(double value)
{
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

std::vector<ResultColumn> describedColumns()
{
    std::vector<ResultColumn> columns;
    for (const auto& field : core::finishedTestFields()) {
        if (!field.usedFor(core::kToHall))
            continue;
        const std::string_view name = field.column;
        const ResultColumn* found = nullptr;
        for (const ResultColumn& own : kOwnColumns)
            if (own.column == name)
                found = &own;
        if (found) {
            columns.push_back(*found);
            continue;
        }
        for (const core::KeyFigureColumn& figure : core::kKeyFigureColumns)
            if (name == figure.field.column)
                columns.push_back(resultColumnOf(figure));
        if (columns.empty() || columns.back().column != name)
            throw std::logic_error("the hall has no column for " + std::string(name));
    }
    return columns;
}

} // namespace

ResultColumn resultColumnOf(const core::KeyFigureColumn& figure)
{
    const std::string column = figure.field.column;
    return {column,
            std::string(serverTypeOf(figure.field.type)) + " CHECK (" + column + " BETWEEN 0 AND " +
                boundText(figure.highest) + ")",
            figure.hallVersion};
}

const std::vector<ResultColumn>& resultColumns()
{
    static const std::vector<ResultColumn> columns = describedColumns();
    return columns;
}

std::string resultColumnLines(const std::vector<ResultColumn>& columns, int version)
{
    std::string lines;
    for (const ResultColumn& column : columns)
        if (column.sinceVersion == version)
            lines += "  " + column.column + " " + column.definition + ",\n";
    return lines;
}

std::string addedResultColumns(const std::vector<ResultColumn>& columns, int version)
{
    std::string clauses;
    for (const ResultColumn& column : columns)
        if (column.sinceVersion == version)
            clauses += "  ADD COLUMN " + column.column + " " + column.definition + ",\n";
    return clauses;
}

std::string seatResultGrant(const std::vector<ResultColumn>& columns, int version)
{
    // Filled as the hall's SQL has always been written: lines under 100 characters, broken
    // after a comma or before ON, the next indented by two.
    constexpr std::size_t kLongestLine = 99;
    std::string text = "GRANT INSERT (";
    std::size_t lineStart = 0;
    const auto add = [&](const std::string& piece, bool first) {
        if (!first) {
            if (text.size() - lineStart + 1 + piece.size() > kLongestLine) {
                text += "\n";
                lineStart = text.size();
                text += "  ";
            } else {
                text += " ";
            }
        }
        text += piece;
    };
    std::vector<std::string> names;
    for (const ResultColumn& column : columns)
        if (column.sinceVersion == version)
            names.push_back(column.column);
    if (names.empty())
        return {};
    for (std::size_t i = 0; i < names.size(); ++i)
        add(names[i] + (i + 1 < names.size() ? "," : ")"), i == 0);
    add("ON quarvel_hall.results TO quarvel_seat;", false);
    return text + "\n";
}

} // namespace quarvel::hall
