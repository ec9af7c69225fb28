// The board's columns and the text of each cell, the same on the screen and in every export.
#pragma once

#include "board_lines.h"
#include "board_row.h"

#include "core/key_figure_fields.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvel::board {

/** The board's columns in the order shown and exported, by name wherever one is told apart. */
enum BoardColumn : int
{
    kPlaceColumn,    ///< 名次
    kNameColumn,     ///< 姓名
    kScoreColumn,    ///< 得分
    kCorrectColumn,  ///< 正确
    kWrongColumn,    ///< 错误
    kSpeedColumn,    ///< 速度 (字/分)
    kAccuracyColumn, ///< 正确率
    kMinutesColumn,  ///< 时长 (分钟)
    kSampleColumn,   ///< 范文
    kFinishedColumn, ///< 完成时间
    kSourceColumn,   ///< 来源
    kRemarkColumn,   ///< 备注
    kVerdictColumn,  ///< 核对: the replay of the keystroke log against the recorded figures
    kFlagsColumn,    ///< 标记: what the log shows that no person types
    kWitnessColumn,  ///< 见证: whether the hall's server watched the test typed
    kBoardColumns    ///< how many every board shows
};

/** The key figures' columns follow, one for each, on a board where a line has any of them. */
inline constexpr int kFirstKeyColumn = kBoardColumns;
inline constexpr int kAllColumns = kBoardColumns + static_cast<int>(core::kKeyFigureCount);

/** Whether the line has any key figure: none from a results file, nor from before they were kept.
 */
bool hasKeyFigures(const BoardRow& row);

/**
 * The columns shown for these lines: all of them where a line has a key figure, else the
 * columns every board shows, so that a board of results files is as it always was.
 */
int columnsShown(const BoardLines& lines);

/** A key figure as its cell shows it, UTF-8; empty for none. */
std::string keyFigureText(const core::KeyFigureColumn& figure, const core::KeyFigures& keys);

/**
 * 名次, 姓名, 得分, 正确, 错误, 速度 (字/分), 正确率, 时长 (分钟), 范文, 完成时间 (its zone), 来源,
 * 备注, 核对, 标记, 见证, then the key figures' titles (击键, 码长, 回改, 退格, 键准): kAllColumns
 * of them
 */
std::vector<std::string> columnTitles();

/** Columns of text (姓名, 完成时间 and every column after it but the key figures'): the others hold
 * numbers. */
bool isTextColumn(int column);

/**
 * The number a figure's column sorts the line by, -1 for a figure the line has none of; none
 * for a column of the board's own (名次 and the texts).
 */
std::optional<double> figureOf(const BoardRow& row, int column);

/** The cell of one line under column `column` of columnTitles(), UTF-8; `place` is its 名次. */
std::string cellOf(const BoardRow& row, int place, int column);

/** The title of the exports' last column: the finish as stored, UTC, for other programs. */
const std::string& machineTimeTitle();

/**
 * Where the exports (CSV, XLSX) put the stored UTC finish: right after 备注, where it has always
 * stood for other programs; the columns added since (核对, 标记, 见证) follow it.
 */
inline constexpr int kMachineTimeExportColumn = kVerdictColumn;

/** Where a board column stands in the exports: one place further from 核对 on. */
constexpr int exportColumnOf(int column)
{
    return column < kMachineTimeExportColumn ? column : column + 1;
}

/** Every cell of one line, kAllColumns of them. */
std::vector<std::string> cellsOf(const BoardRow& row, int place);

} // namespace quarvel::board
