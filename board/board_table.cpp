// Numbers as an organiser reads them: one decimal for speed, a percentage for accuracy; times
// in the local zone.
#include "board_table.h"

#include "local_time.h"
#include "name_look.h"
#include "typing_flags.h"
#include "verdict.h"

#include <cstdio>
#include <filesystem>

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

} // namespace

std::vector<std::string> columnTitles()
{
    // Made anew for each caller: the zone in 完成时间's title may change between two calls, and
    // the window's thread and the exports beside it ask at the same time.
    const std::string zone = localZoneName();
    std::vector<std::string> titles = {
        "名次",         "姓名",   "得分",        "正确", "错误",
        "速度 (字/分)", "正确率", "时长 (分钟)", "范文", "完成时间 (" + zone + ")",
        "来源",         "备注",   "核对",        "标记", "见证"};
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
    return column == kNameColumn || (column >= kFinishedColumn && column < kFirstKeyColumn);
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
    const core::FieldValue value = figure.field.get(keys);
    if (std::holds_alternative<std::monostate>(value))
        return {};
    char text[64];
    switch (figure.form) {
    case core::FigureForm::Count:
        return std::to_string(core::field_detail::integerOf(value));
    case core::FigureForm::TwoDecimals:
        std::snprintf(text, sizeof text, "%.2f", core::field_detail::realOf(value));
        return text;
    case core::FigureForm::Percent:
        return oneDecimal(core::field_detail::realOf(value) * 100) + "%";
    }
    return {};
}

std::string cellOf(const BoardRow& row, int place, int column)
{
    switch (column) {
    case kPlaceColumn:
        return std::to_string(place);
    case kNameColumn:
        return visibleName(row.name);
    case kScoreColumn:
        return std::to_string(row.score);
    case kCorrectColumn:
        return std::to_string(row.correct);
    case kWrongColumn:
        return std::to_string(row.wrong);
    case kSpeedColumn:
        return row.speed ? oneDecimal(*row.speed) : std::string();
    case kAccuracyColumn:
        return row.accuracy ? oneDecimal(*row.accuracy * 100) + "%" : std::string();
    case kMinutesColumn:
        return std::to_string(row.minutes);
    case kSampleColumn:
        return row.sampleDigit >= 0 ? std::to_string(row.sampleDigit) : std::string();
    case kFinishedColumn:
        return localTimeText(row.finishedUtc);
    case kSourceColumn:
        return row.arrivedUtc.empty() ? shortSource(row)
                                      : row.source + " (到达 " + row.arrivedUtc + ")";
    case kRemarkColumn:
        return remarkOf(row);
    case kVerdictColumn:
        return verdictText(row.verdict);
    case kFlagsColumn:
        return flagsText(row.verdict.flags);
    case kWitnessColumn:
        return witnessText(row.verdict.flags.witness);
    default:
        if (column >= kFirstKeyColumn && column < kAllColumns)
            return keyFigureText(
                core::kKeyFigureColumns[static_cast<std::size_t>(column - kFirstKeyColumn)],
                row.keys);
        return {};
    }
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
