// A running round's seats for a table view: a report repaints its own row, never the table.
#pragma once

#include "board/race_standings.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::board {

class RaceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int
    {
        kPlace,      ///< 名次
        kSeat,       ///< 座位
        kName,       ///< 姓名
        kGroup,      ///< 组别
        kGroupPlace, ///< 组内名次
        kProgress,   ///< 进度: a bar of the sample's bytes typed
        kSpeed,      ///< 速度 (字/分)
        kScore,      ///< 得分
        kLateness,   ///< 迟到 (秒)
        kMark,       ///< 状态
        kColumns
    };
    /** The share of the sample typed, 0 to 1, under kProgress; the order's key under every column.
     */
    static constexpr int kFractionRole = Qt::UserRole + 1;
    static constexpr int kSortRole = Qt::UserRole + 2;

    /** `serverNow` tells the time on the server's clock, which the seats' reports carry. */
    RaceModel(std::function<std::int64_t()> serverNow, QObject* parent = nullptr);

    /** The round's roster (empty: none) and minutes; the seats start again from it. */
    void setRound(const std::vector<RosterLine>& roster, int minutes);
    void setMinutes(int minutes) { m_standings.setMinutes(minutes); }
    /** The sample's length in bytes: a seat's bar is full there; 0: not known. */
    void setSampleBytes(std::size_t bytes) { m_sampleBytes = bytes; }

    /** Reports worked out beside the window: each changes its own row only. */
    void takeReports(const std::vector<std::pair<SeatReport, SeatFigures>>& reports);
    /** A seat's final result, from the hall's results. */
    void takeResult(const std::string& seat, const core::ReportedTest& result);
    /** The places and the marks as they are now: once a second, not once a report. */
    void tick();

    const RaceStandings& standings() const { return m_standings; }
    /** The seats of each mark now, in the order of SeatMark. */
    std::vector<int> markCounts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void changed(std::size_t seat);

    std::function<std::int64_t()> m_serverNow;
    RaceStandings m_standings{{}, 0};
    std::size_t m_sampleBytes = 0;
};

/** The mark's text as the race view shows it. */
QString markText(SeatMark mark);

} // namespace quarvel::board
