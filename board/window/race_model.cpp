// The marks depend on the time as well as the reports: the view's tick repaints that column.
#include "race_model.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <climits>
#include <cmath>

namespace quarvel::board {

QString markText(SeatMark mark)
{
    switch (mark) {
    case SeatMark::NotStarted:
        return QStringLiteral("未开始");
    case SeatMark::Typing:
        return QStringLiteral("进行中");
    case SeatMark::Silent:
        return QStringLiteral("失去联系");
    case SeatMark::Finished:
        return QStringLiteral("已完成");
    }
    return {};
}

RaceModel::RaceModel(std::function<std::int64_t()> serverNow, QObject* parent)
    : QAbstractTableModel(parent), m_serverNow(std::move(serverNow))
{
}

void RaceModel::setRound(const std::vector<RosterLine>& roster, int minutes)
{
    beginResetModel();
    m_standings = RaceStandings(roster, minutes);
    endResetModel();
}

void RaceModel::changed(std::size_t seat)
{
    const int row = static_cast<int>(seat);
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void RaceModel::takeReports(const std::vector<std::pair<SeatReport, SeatFigures>>& reports)
{
    for (const auto& [report, figures] : reports) {
        const std::size_t rowsBefore = m_standings.seats().size();
        if (const std::optional<std::size_t> seat = m_standings.take(report, figures)) {
            // A seat the roster does not name (any seat, without a roster) joins at the end.
            if (*seat >= rowsBefore) {
                beginInsertRows({}, static_cast<int>(*seat), static_cast<int>(*seat));
                endInsertRows();
            } else {
                changed(*seat);
            }
        }
    }
}

void RaceModel::takeResult(const std::string& seat, const core::ReportedTest& result)
{
    const std::size_t rowsBefore = m_standings.seats().size();
    const std::size_t at = m_standings.finish(seat, result);
    if (at >= rowsBefore) {
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
        endInsertRows();
    } else {
        changed(at);
    }
}

void RaceModel::tick()
{
    if (m_standings.seats().empty())
        return;
    m_standings.rank();
    // One signal for the places and one for the marks, whatever the number of seats.
    const int last = rowCount() - 1;
    emit dataChanged(index(0, kPlace), index(last, kPlace));
    emit dataChanged(index(0, kGroupPlace), index(last, kGroupPlace));
    emit dataChanged(index(0, kMark), index(last, kMark));
}

std::vector<int> RaceModel::markCounts() const
{
    std::vector<int> counts(4, 0);
    const std::int64_t now = m_serverNow();
    for (const RaceSeat& seat : m_standings.seats())
        ++counts[static_cast<std::size_t>(markOf(seat, now))];
    return counts;
}

int RaceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_standings.seats().size());
}

int RaceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant RaceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RaceSeat& seat = m_standings.seats()[static_cast<std::size_t>(index.row())];
    const double fraction =
        m_sampleBytes > 0
            ? std::min(1.0, static_cast<double>(seat.typed) / static_cast<double>(m_sampleBytes))
            : 0.0;
    const SeatMark mark = markOf(seat, m_serverNow());
    if (role == kFractionRole)
        return fraction;
    if (role == kSortRole) {
        switch (index.column()) {
        case kPlace:
            return seat.place > 0 ? seat.place : INT_MAX; // those not started at the end
        case kGroupPlace:
            return seat.groupPlace > 0 ? seat.groupPlace : INT_MAX;
        case kProgress:
        case kScore:
            return static_cast<qlonglong>(index.column() == kScore ? seat.score() : seat.typed);
        case kSpeed:
            return seat.speed.value_or(-1);
        case kLateness:
            return static_cast<qlonglong>(seat.latenessMs);
        case kMark:
            return static_cast<int>(mark);
        default:
            return data(index, Qt::DisplayRole);
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == kName || index.column() == kGroup || index.column() == kMark
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && index.column() == kMark) {
        if (mark == SeatMark::Silent)
            return QBrush(QColor(0xC0, 0x20, 0x20));
        if (mark == SeatMark::Finished)
            return QBrush(QColor(0x20, 0x80, 0x30));
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case kPlace:
        return seat.place > 0 ? QString::number(seat.place) : QString();
    case kSeat:
        return QString::fromStdString(seat.seat);
    case kName:
        return QString::fromStdString(seat.name);
    case kGroup:
        return QString::fromStdString(seat.group);
    case kGroupPlace:
        return seat.groupPlace > 0 ? QString::number(seat.groupPlace) : QString();
    case kProgress:
        if (!seat.started)
            return QString();
        return m_sampleBytes > 0 ? QStringLiteral("%1%").arg(std::floor(fraction * 1000) / 10)
                                 : QString::number(seat.typed);
    case kSpeed:
        return seat.speed ? QString::number(*seat.speed, 'f', 1) : QString();
    case kScore:
        return seat.started ? QString::number(seat.score()) : QString();
    case kLateness:
        return seat.started ? QString::number(static_cast<double>(seat.latenessMs) / 1000, 'f', 1)
                            : QString();
    case kMark:
        return markText(mark);
    default:
        return {};
    }
}

QVariant RaceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString titles[kColumns] = {
        QStringLiteral("名次"),         QStringLiteral("座位"),     QStringLiteral("姓名"),
        QStringLiteral("组别"),         QStringLiteral("组内名次"), QStringLiteral("进度"),
        QStringLiteral("速度 (字/分)"), QStringLiteral("得分"),     QStringLiteral("迟到 (秒)"),
        QStringLiteral("状态")};
    return section >= 0 && section < kColumns ? titles[section] : QVariant();
}

} // namespace quarvel::board
