// The organiser's rounds: listed from the server, created, ended early and extended.
#pragma once

#include "hall/contest_round.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace quarvel::board {

class NewRoundDialog;
class RoundWorker;
struct NewRound;

/**
 * A window of its own beside the board; every call goes through the board's round worker, and
 * what the server answers comes back here (a failure in a message box).
 */
class RoundsPanel : public QDialog
{
    Q_OBJECT

public:
    /** `worker` is the board's and outlives the panel. */
    RoundsPanel(RoundWorker& worker, QWidget* parent = nullptr);

    /** Asks the server for the rounds again. */
    void refreshRounds();
    /** Shows the rounds as the server listed them. */
    void takeRounds(std::vector<hall::ContestRound> rounds);
    /** Each round's state shown again by the clock now: a start or an end needs no 刷新. */
    void showStatesNow();
    /** How often the states are shown again, and the list read again from the server. */
    static constexpr int kStatePeriodMs = 1000;
    static constexpr int kListPeriodMs = 10'000;
    const std::vector<hall::ContestRound>& rounds() const { return m_rounds; }
    /** The round chosen in the list, or none. */
    const hall::ContestRound* chosen() const;
    void choose(int row);

    /** Opens the new round's dialog; creates the round when it is filled in. */
    void newRound();
    /** Sends a round filled in to the server. */
    void create(const NewRound& round);
    /** Ends the chosen round now, once the organiser has said so. */
    void endChosen();
    /** Gives the chosen round `minutes` more, once the organiser has said so. */
    void extendChosen(int minutes);
    /** The server's clock minus this PC's, as the board last measured it. */
    void setClockOffset(std::int64_t offsetMs) { m_offsetMs = offsetMs; }

    /** This PC's clock, in milliseconds since 1970; a test sets its own. */
    std::function<std::int64_t()> localClock;

    QTableView& table() { return *m_table; }
    QStandardItemModel& list() { return *m_list; }
    /** The dialog open for a new round, while it is. */
    NewRoundDialog* newRoundDialog() const { return m_dialog; }

signals:
    /** The rounds as the server lists them now. */
    void roundsRead(const std::vector<hall::ContestRound>& rounds);
    /** A round was created here, with its sample file's bytes. */
    void roundCreated(const std::string& roundId, const std::string& sampleBytes);
    /** The organiser asks for the live race of a round. */
    void raceAsked(const hall::ContestRound& round);
    /** The organiser asks for the board's ranking of a round only. */
    void rankingAsked(const hall::ContestRound& round);

private:
    void askExtension();
    void failed(const QString& what, const QString& message);

    RoundWorker& m_worker;
    QTimer* m_states;   ///< every kStatePeriodMs
    QTimer* m_relisten; ///< every kListPeriodMs: what another board or the command line did
    std::int64_t m_offsetMs = 0;
    std::vector<hall::ContestRound> m_rounds;
    QStandardItemModel* m_list;
    QTableView* m_table;
    NewRoundDialog* m_dialog = nullptr;
};

/** A round's state at `nowMs` on the server's clock (hall::roundStateName()). */
QString roundStateText(const hall::ContestRound& round, std::int64_t nowMs);

} // namespace quarvel::board
