// What the board shows, without a widget: its readings, the hall's live feed, the filters, the
// rounds read from the server and the work beside the window (exports, prints). The window
// only shows it and asks.
#pragma once

#include "board/board_reading.h"
#include "board/board_row.h"
#include "board/round_samples.h"
#include "board/sample_library.h"
#include "board/seat_report.h"
#include "board/streamed_progress.h"
#include "board/verdict.h"
#include "board/work_progress.h"

#include "hall/contest_round.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarvel::hall {
class HallListener;
struct HallUpdate;
} // namespace quarvel::hall

namespace quarvel::board {

class BoardModel;
class RoundService;
class RoundWorker;

/** What the organiser chose to see: as typed, the controller says what it cannot use. */
struct BoardChoice
{
    int view = 0; ///< 0 排名 (最新成绩), 1 排名 (最好成绩), 2 全部成绩
    QString fromDate;
    QString toDate;
    std::optional<int> sampleDigit;
    QString nameContains;
    bool verifiedOnly = false;
    std::string roundId; ///< empty: every round
    std::string group;   ///< empty: every group
};

/** A piece of work beside the window: its count and stop, and its end. */
struct BoardWork
{
    std::shared_ptr<WorkProgress> progress;
    QFuture<void> done; ///< throws the work's failure; WorkStopped when it was stopped
};

class BoardController : public QObject
{
    Q_OBJECT

public:
    explicit BoardController(QObject* parent = nullptr);
    /** Stops the reading and the work in progress and waits for them, the round calls too. */
    ~BoardController() override;

    BoardModel& model() { return *m_model; }
    const BoardModel& model() const { return *m_model; }
    /** Every line read, in the board's order (the model shows some of them). */
    const BoardData& data() const { return m_data; }

    /** Adds sources (results files, histories, folders) and reads them all again. */
    void addSources(const std::vector<std::string>& paths);
    /** Reads every source again beside the window's thread: readingStarted, then readingDone. */
    void reload();
    /** Stops the reading in progress; the board is left empty, and the notes say so. */
    void cancelReading();
    bool isReading() const { return m_reading.has_value(); }
    /** Waits until the reading in progress is done and shown (a script's or a test's wait). */
    void waitForReading();

    void setSamplesFolder(const std::string& folder);
    void setSpeedLimit(double charactersAMinute);
    const std::string& samplesFolder() const { return m_samplesFolder; }

    /** Reads the hall live: each new row within a moment of its arrival. */
    void showHall(const std::string& conninfo);
    /** Takes what the hall's listener has read (on the window's thread), its rows checked here. */
    void takeHallUpdate(const hall::HallUpdate& update);

    /** Applies the choice to what was read: the model shows it, notesChanged says the rest. */
    void choose(const BoardChoice& choice);
    const BoardChoice& choice() const { return m_choice; }
    /** The notes as last shown: unreadable lines, unread sources, the hall's state. */
    const QString& notes() const { return m_notes; }

    using RoundServices = std::function<std::unique_ptr<RoundService>()>;
    /** The hall's rounds: a worker of its own, the rounds and the server's clock read at once. */
    void setRoundServices(RoundServices services);
    const RoundServices& roundServices() const { return m_roundServices; }
    /** None without a hall's rounds. */
    RoundWorker* roundWorker() { return m_roundWorker.get(); }
    const std::vector<hall::ContestRound>& rounds() const { return m_rounds; }
    const hall::ContestRound* roundOf(const std::string& roundId) const;
    std::int64_t clockOffsetMs() const { return m_clockOffsetMs; }
    /** The rounds as last read: roundsChanged, and the samples not known yet are asked for. */
    void takeRounds(const std::vector<hall::ContestRound>& rounds);
    /** Reads the samples of the rounds whose text the board does not know yet. */
    void askRoundSamples();
    /** Reads the round's roster unless it is known: rosterRead, or failed. */
    void askRoster(const std::string& roundId);
    /** A round's roster, whose groups its lines take. */
    void takeRoster(const std::string& roundId, const std::vector<RosterLine>& roster);
    /** The groups of a round's roster, in order; none without one. */
    std::set<std::string> groupsOf(const std::string& roundId) const;
    /** A round's sample file bytes, so that its lines and its race know the sample. */
    void addRoundSample(const std::string& fileBytes);
    /** A copy of the sample of that digest, from the rounds or the samples folder; or none. */
    std::shared_ptr<const core::AnsiString> sampleOf(const std::string& sha256) const;
    StreamedProgress& streamedProgress() { return *m_streamed; }
    const std::shared_ptr<StreamedProgress>& sharedStreamedProgress() const { return m_streamed; }

    /**
     * Runs `work` beside the window's thread; the lines it reads stay as they are until it is
     * done (a hall's arrivals, a reading and a new choice wait). One at a time: none while
     * another runs.
     */
    std::optional<BoardWork> startWork(std::size_t total, std::function<void(WorkProgress&)> work);
    bool working() const { return m_working; }
    /**
     * Waits for the work (a script's wait) and lets what waited for it in; rethrows its
     * failure, WorkStopped when it was stopped.
     */
    void finishWork(const BoardWork& work);

signals:
    void readingStarted(int sources);
    void readingProgressed(int sourcesRead);
    void readingDone();
    void notesChanged(const QString& notes);
    void roundsChanged();
    void rosterRead(const std::string& roundId);
    void clockOffsetChanged(qint64 offsetMs);
    /** A round's result has come from the hall, checked: its race finishes the seat. */
    void roundLineArrived(const quarvel::board::BoardRow& line);
    /** A failure the organiser must hear of (a roster that could not be read). */
    void failed(const QString& message);

private:
    struct WaitingHallUpdate;
    /** Checks the hall's rows with the samples at hand, on any thread. */
    std::vector<BoardRow> checkedHallRows(std::vector<BoardRow>::const_iterator from,
                                          std::vector<BoardRow>::const_iterator to) const;
    void takeCheckedHallUpdate(const hall::HallUpdate& update, std::vector<BoardRow> rows,
                               std::vector<BoardRow> checked);
    void refresh();
    void stopReading();
    void takeReadResult();
    void workDone(const std::shared_ptr<WorkProgress>& progress);
    void applyRosterGroups();
    void checkAgainstServerProgress(const std::string& roundId);
    void takeServerProgress(const std::string& roundId);

    BoardModel* m_model;
    BoardChoice m_choice;
    QString m_notes;
    std::vector<std::string> m_sources;
    BoardData m_data;

    /** The reading in progress, until it is taken; its stop is set to drop it. */
    std::optional<QFuture<BoardRead>> m_reading;
    std::atomic<bool> m_stopReading = false;
    bool m_readCancelled = false;
    bool m_working = false;                       ///< an export or a print reads the lines
    std::shared_ptr<WorkProgress> m_workProgress; ///< its stop, set when the board goes
    bool m_refreshWaiting = false;                ///< the choice or the lines changed while it ran
    std::vector<WaitingHallUpdate> m_hallUpdatesWaiting;

    /**
     * The hall's rows as they came, their logs kept, so that a samples folder chosen later
     * checks them again; a contest's rows, not a history's 100,000.
     */
    std::vector<BoardRow> m_hallRows;
    std::string m_samplesFolder;
    /** The speed limit of the check, read by the hall's listener thread too. */
    std::atomic<double> m_speedLimit = kDefaultSpeedLimit;
    /** The last reading's samples; the hall's rows are checked on them as they come. */
    std::atomic<std::shared_ptr<const SampleFolders>> m_samples{
        std::make_shared<const SampleFolders>()};
    std::atomic<bool> m_samplesFolderChosen = false;
    std::vector<std::string> m_hallNotes;    ///< how the hall stands now: replaced by each update
    std::vector<std::string> m_hallRowNotes; ///< rows of the hall that could not be read
    RoundServices m_roundServices;
    std::vector<hall::ContestRound> m_rounds;
    /** Each round's roster read so far, by seat. */
    std::map<std::string, std::map<std::string, RosterLine>> m_rosters;
    std::set<std::string> m_roundSamplesAsked; ///< rounds whose sample was asked of the server
    /** The rounds' samples and streamed progress, read by the hall's listener thread too. */
    std::shared_ptr<RoundSamples> m_roundSamples = std::make_shared<RoundSamples>();
    std::shared_ptr<StreamedProgress> m_streamed = std::make_shared<StreamedProgress>();
    std::int64_t m_clockOffsetMs = 0;
    /** The rounds whose progress is being read, and whether results came meanwhile. */
    std::map<std::string, bool> m_progressReads;
    std::string m_roundsProblem; ///< why the rounds could not be read, shown in the notes

    /** The readings and the work: waited for before anything they read goes. */
    QThreadPool m_pool;
    std::unique_ptr<RoundWorker> m_roundWorker;
    std::unique_ptr<hall::HallListener> m_hall;
};

} // namespace quarvel::board
