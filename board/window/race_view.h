// The live race of a running round: every seat's progress as it streams in, large enough to
// be projected in the hall.
#pragma once

#include "board/streamed_progress.h"
#include "hall/contest_round.h"
#include "round_service.h"

#include "core/ansi_text.h"
#include "core/reported_test.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace quarvel::board {

class RaceModel;
class RoundWorker;

class RaceView : public QWidget
{
    Q_OBJECT

public:
    /**
     * Follows `round` on a service of its own (its own connection): the roster once, then the
     * progress as often as the seats report it. `sample` is the round's sample text, or none when
     * the board does not have it (no speed then, and no bar). `streamed` keeps every report for the
     * check of the final results; may be null.
     */
    RaceView(const hall::ContestRound& round, std::unique_ptr<RoundService> service,
             std::shared_ptr<const core::AnsiString> sample,
             std::shared_ptr<StreamedProgress> streamed, QWidget* parent = nullptr);
    ~RaceView() override;

    const std::string& roundId() const { return m_round.id; }
    /** A seat's final result of this round, from the hall's results. */
    void takeResult(const std::string& seat, const core::ReportedTest& result);
    /** The round as the server holds it now (extended, ended). */
    void takeRound(const hall::ContestRound& round);

    /** Toggles the full screen with large type, for the hall's projector. */
    void toggleFullScreen();
    bool isProjecting() const { return m_projecting; }
    /** This PC's clock, in milliseconds since 1970; a test sets its own. */
    void setLocalClock(std::function<std::int64_t()> clock) { m_localClock = std::move(clock); }
    /** One second's work now: the progress asked, the places and the countdown. */
    void tick();

    RaceModel& model() { return *m_model; }
    QTableView& table() { return *m_table; }
    QString countdownText() const;
    QString summaryText() const;

private:
    std::int64_t serverNow() const { return m_localClock() + m_offsetMs; }
    void askRoster();
    void askProgress();
    void showProblem(const QString& message);

    hall::ContestRound m_round;
    std::unique_ptr<RoundWorker> m_worker;
    std::shared_ptr<StreamedProgress> m_streamed;
    /** What the race's reads have brought so far: only the worker's thread uses it. */
    struct Reads
    {
        std::map<std::string, std::int64_t> workedOut; ///< each seat's report worked out, by time
        std::optional<std::int64_t> logsAfterMs;       ///< the logs the next read needs
    };
    std::shared_ptr<Reads> m_reads;
    std::shared_ptr<const core::AnsiString> m_sample;
    std::function<std::int64_t()> m_localClock;
    std::int64_t m_offsetMs = 0;
    bool m_rosterRead = false;
    bool m_projecting = false;
    int m_ticks = 0;
    QString m_problem;
    RaceModel* m_model;
    QSortFilterProxyModel* m_order;
    QLabel* m_heading;
    QLabel* m_countdown;
    QLabel* m_summary;
    QPushButton* m_fullScreen;
    QTableView* m_table;
    QTimer* m_timer;
};

/** The board's report of a seat's progress as the hall sends it. */
SeatReport seatReportOf(hall::SeatProgress progress);

} // namespace quarvel::board
