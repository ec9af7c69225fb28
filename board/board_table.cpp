// Numbers as an organiser reads them: one decimal for speed, a percentage for accuracy; times
// in the local zone.
#include "board_table.h"

#include "local_time.h"
#include "name_look.h"
#include "typing_flags.h"
#include "verdict.h"

#include "core/reported_test_fields.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace quarvel::board {
namespace {

std::string oneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

/** A file as its PC's folder and its name, "pc-07/Note.ini": the rest of the path says nothing. */
std::string shortSource(const BoardRow& row)
{
    if (row.sourceKind == SourceKind::Other)
        return row.source;
    const std::filesystem::path file = std::filesystem::path(row.source).lexically_normal();
    const std::filesystem::path folder = file.parent_path().filename();
    return folder.empty() ? file.filename().string() : (folder / file.filename()).string();
}

std::string witnessText(LiveWitness witness)
{
    switch (witness) {
    case LiveWitness::Witnessed:
        return "比赛服务器实时见证";
    case LiveWitness::ResultOnly:
        return "比赛服务器只收到结果";
    case LiveWitness::NoHall:
        break;
    }
    return {};
}

std::string remarkOf(const BoardRow& row)
{
    std::string remark;
    if (row.status == "interrupted")
        remark = "中断";
    else if (row.status == "resumed")
        remark = "续测";
    else if (row.status == "discarded")
        remark = "作废";
    else if (row.status == "ended")
        remark = "提前结束";
    else if (row.status != "finished")
        remark = row.status;
    if (!row.startedUtc.empty() && !row.finishedUtc.empty() && row.finishedUtc < row.startedUtc)
        remark +=
            (remark.empty() ? "" : ", ") + std::string("完成时间早于开始时间 (电脑时钟有误?)");
    if (row.refusedCommits > 0)
        remark += (remark.empty() ? "" : ", ") + std::string("拒收整段输入 ") +
                  std::to_string(row.refusedCommits) + " 次";
    if (row.inSeveralSources)
        remark += (remark.empty() ? "" : ", ") + std::string("重名: 见于多个来源");
    if (row.looksLikeAnother)
        remark += (remark.empty() ? "" : ", ") + std::string("重名: 与另一姓名看起来相同");
    return remark;
}

std::string placeText(const BoardRow&, int place)
{
    return std::to_string(place);
}

std::string nameText(const BoardRow& row, int)
{
    return visibleName(row.name);
}

std::string finishText(const BoardRow& row, int)
{
    return localTimeText(row.finishedUtc);
}

std::string sourceText(const BoardRow& row, int)
{
    return row.arrivedUtc.empty() ? shortSource(row)
                                  : row.source + " (到达 " + row.arrivedUtc + ")";
}

std::string remarkText(const BoardRow& row, int)
{
    return remarkOf(row);
}

std::string verdictCell(const BoardRow& row, int)
{
    return verdictText(row.verdict);
}

std::string flagsCell(const BoardRow& row, int)
{
    return flagsText(row.verdict.flags);
}

std::string witnessCell(const BoardRow& row, int)
{
    return witnessText(row.verdict.flags.witness);
}

/**
 * One of the columns every board shows: a figure of the line's test, by its field's column
 * (core/reported_test_fields.h) and the form it is written in, or a cell of the board's own.
 */
struct ShownColumn
{
    const char* title; ///< UTF-8; 完成时间's is followed by its zone
    bool isText;
    const char* field = nullptr;
    core::FigureForm form = core::FigureForm::Count;
    std::string (*own)(const BoardRow&, int place) = nullptr;
};

using core::FigureForm;

/** In the order of BoardColumn; the key figures' columns follow them. */
constexpr ShownColumn kShownColumns[] = {
    {"名次", false, nullptr, FigureForm::Count, placeText},
    {"姓名", true, nullptr, FigureForm::Count, nameText},
    {"得分", false, "score"},
    {"正确", false, "correct_bytes"},
    {"错误", false, "wrong_bytes"},
    {"速度 (字/分)", false, "speed", FigureForm::OneDecimal},
    {"正确率", false, "accuracy", FigureForm::Percent},
    {"时长 (分钟)", false, "minutes"},
    {"范文", false, "sample_digit"}, // none for a sample typed into the box
    {"完成时间", true, nullptr, FigureForm::Count, finishText},
    {"来源", true, nullptr, FigureForm::Count, sourceText},
    {"备注", true, nullptr, FigureForm::Count, remarkText},
    {"核对", true, nullptr, FigureForm::Count, verdictCell},
    {"标记", true, nullptr, FigureForm::Count, flagsCell},
    {"见证", true, nullptr, FigureForm::Count, witnessCell},
};
static_assert(std::size(kShownColumns) == kBoardColumns);

/** The test's field each shown column writes, found once; none for the board's own cells. */
const std::array<const core::RecordField<core::ReportedTest>*, kBoardColumns>& shownFields()
{
    static const auto fields = [] {
        std::array<const core::RecordField<core::ReportedTest>*, kBoardColumns> found{};
        for (std::size_t c = 0; c < found.size(); ++c) {
            if (!kShownColumns[c].field)
                continue;
            for (const auto& field : core::reportedTestFields())
                if (std::string_view(field.column) == kShownColumns[c].field)
                    found[c] = &field;
            if (!found[c])
                throw std::logic_error(std::string("no field ") + kShownColumns[c].field);
        }
        return found;
    }();
    return fields;
}

/** A figure as its cell shows it; empty for none. */
std::string figureText(const core::FieldValue& value, core::FigureForm form)
{
    if (std::holds_alternative<std::monostate>(value))
        return {};
    char text[64];
    switch (form) {
    case core::FigureForm::Count:
        return std::to_string(core::field_detail::integerOf(value));
    case core::FigureForm::OneDecimal:
        return oneDecimal(core::field_detail::realOf(value));
    case core::FigureForm::TwoDecimals:
        std::snprintf(text, sizeof text, "%.2f", core::field_detail::realOf(value));
        return text;
    case core::FigureForm::Percent:
        return oneDecimal(core::field_detail::realOf(value) * 100) + "%";
    }
    return {};
}

} // namespace

std::vector<std::string> columnTitles()
{
    // Made anew for each caller: the zone in 完成时间's title may change between two calls, and
    // the window's thread and the exports beside it ask at the same time.
    std::vector<std::string> titles;
    titles.reserve(kAllColumns);
    for (const ShownColumn& column : kShownColumns)
        titles.emplace_back(column.title);
    titles[kFinishedColumn] += " (" + localZoneName() + ")";
    for (const core::KeyFigureColumn& figure : core::kKeyFigureColumns)
        titles.emplace_back(figure.title);
    return titles;
}

const std::string& machineTimeTitle()
{
    static const std::string title = "完成时间 UTC (ISO 8601)";
    return title;
}

bool isTextColumn(int column)
{
    return column >= 0 && column < kBoardColumns && kShownColumns[column].isText;
}

bool hasKeyFigures(const BoardRow& row)
{
    return row.keys != core::KeyFigures{};
}

int columnsShown(const BoardLines& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (hasKeyFigures(lines[i]))
            return kAllColumns;
    return kBoardColumns;
}

std::string keyFigureText(const core::KeyFigureColumn& figure, const core::KeyFigures& keys)
{
    return figureText(figure.field.get(keys), figure.form);
}

std::optional<double> figureOf(const BoardRow& row, int column)
{
    if (column >= 0 && column < kBoardColumns) {
        const core::RecordField<core::ReportedTest>* field = shownFields()[column];
        if (!field)
            return std::nullopt;
        const core::FieldValue value = field->get(row);
        return std::holds_alternative<std::monostate>(value) ? -1
                                                             : core::field_detail::realOf(value);
    }
    if (column >= kFirstKeyColumn && column < kAllColumns) {
        const core::FieldValue value =
            core::kKeyFigureColumns[static_cast<std::size_t>(column - kFirstKeyColumn)].field.get(
                row.keys);
        return std::holds_alternative<std::monostate>(value) ? -1
                                                             : core::field_detail::realOf(value);
    }
    return std::nullopt;
}

std::string cellOf(const BoardRow& row, int place, int column)
{
    if (column >= 0 && column < kBoardColumns) {
        const ShownColumn& shown = kShownColumns[column];
        if (const core::RecordField<core::ReportedTest>* field = shownFields()[column])
            return figureText(field->get(row), shown.form);
        return shown.own(row, place);
    }
    if (column >= kFirstKeyColumn && column < kAllColumns)
        return keyFigureText(
            core::kKeyFigureColumns[static_cast<std::size_t>(column - kFirstKeyColumn)], row.keys);
    return {};
}

std::vector<std::string> cellsOf(const BoardRow& row, int place)
{
    std::vector<std::string> cells;
    cells.reserve(kAllColumns);
    for (int column = 0; column < kAllColumns; ++column)
        cells.push_back(cellOf(row, place, column));
    return cells;
}

} // namespace quarvel::board
