// The results board: every source merged, ranked or in full, filtered, charted and exported.
#pragma once

#include "board/board_row.h"
#include "board/ranking.h"
#include "board/round_samples.h"
#include "board/sample_library.h"
#include "board/seat_report.h"
#include "board/streamed_progress.h"
#include "board/verdict.h"
#include "board/work_progress.h"

#include "hall/contest_round.h"

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace quarvel::hall {
class HallListener;
struct HallUpdate;
} // namespace quarvel::hall

namespace quarvel::board {

class BoardModel;
class RaceView;
class RoundService;
class RoundWorker;
class RoundsPanel;

class BoardWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit BoardWindow(QWidget* parent = nullptr);
    ~BoardWindow() override;

    /**
     * Shows a contest hall's results beside the sources, live: each new one within a moment
     * of its arrival. `conninfo` logs in as the organiser.
     */
    void showHall(const std::string& conninfo);
    /** Takes what the hall's listener has read (on the window's thread), its rows checked here. */
    void takeHallUpdate(const hall::HallUpdate& update);

    /** Makes a service of the hall's rounds, a connection of its own each. */
    using RoundServices = std::function<std::unique_ptr<RoundService>()>;
    /**
     * The hall's contest rounds beside its results: the round and group choices and the
     * rounds' button appear, and the rounds are read.
     */
    void setRoundServices(RoundServices services);
    /** Opens (or raises) the rounds' panel: create, end, extend, the live race. */
    RoundsPanel* openRounds();
    /** Opens the live race of a round in a window of its own. */
    RaceView* openRace(const hall::ContestRound& round);
    /** Narrows the board to the lines of one round ("": every line), its groups to choose. */
    void chooseRound(const std::string& roundId);
    /** The rounds as last read; the board's choice lists them. */
    void takeRounds(const std::vector<hall::ContestRound>& rounds);
    /** Reads the samples of the rounds whose text the board does not know yet. */
    void askRoundSamples();
    /** A round's roster, whose groups its lines take. */
    void takeRoster(const std::string& roundId, const std::vector<RosterLine>& roster);
    /** A round's sample file bytes, so that its lines and its race know the sample. */
    void addRoundSample(const std::string& fileBytes);
    /** The title of the chosen round's exports (with its group when one is chosen); or empty. */
    std::string roundExportTitle() const;
    /** The latest progress each seat streamed, which the final results are checked against. */
    StreamedProgress& streamedProgress() { return *m_streamed; }

    /**
     * The folder of sample files each line is checked against (besides the samples of each
     * source's program folder), and the speed limit; the sources are read and checked again.
     */
    void setSamplesFolder(const std::string& folder);
    void setSpeedLimit(double charactersAMinute);
    const std::string& samplesFolder() const { return m_samplesFolder; }

    /** Adds sources (results files, histories, folders) and reads them all again. */
    void addSources(const std::vector<std::string>& paths);
    /**
     * Reads every source again, beside the window's thread: the window shows a progress bar
     * and a cancel until the lines read replace those shown.
     */
    void reload();
    /** Stops the reading in progress; the board is left empty, and the notes say so. */
    void cancelReading();
    bool isReading() const;
    /** Waits until the reading in progress is done and shown (a script's or a test's wait). */
    void waitForReading();

    /**
     * Exports the current view, in its order, to a .csv (UTF-8 with a mark, or GBK with
     * `gbk`), .xlsx or .pdf file; a failure or an unknown kind shows a message.
     */
    bool exportTo(const QString& path, bool gbk = false);
    /** The file an export goes to: the name typed, with the chosen type's extension if it has none.
     */
    static QString exportPathFor(const QString& typed, const QString& chosenType);
    /**
     * Prints the current view on the printer as the system's print dialog set it up: the title
     * line and the column titles on every page, page numbers; a failure shows a message.
     */
    bool printTo(QPrinter& printer);

    BoardModel& model() { return *m_model; }
    QTableView& table() { return *m_table; }
    QComboBox& viewChoice() { return *m_view; }
    QLineEdit& fromDate() { return *m_from; }
    QLineEdit& toDate() { return *m_to; }
    QComboBox& sampleChoice() { return *m_sample; }
    QLineEdit& nameFilter() { return *m_name; }
    QLineEdit& contestTitle() { return *m_title; }
    QComboBox& roundChoice() { return *m_round; }
    QComboBox& groupChoice() { return *m_group; }
    QCheckBox& verifiedOnlyChoice() { return *m_verifiedOnly; }
    /** The unreadable lines and the sources that could not be read, as shown. */
    QString notes() const;

    /** Applies what is typed in the filters at once, without waiting for the typing to pause. */
    void applyFiltersNow();

    /** Opens the chart of the selected line's test, or says why there is none. */
    void showTestChart();
    /** Opens the chart of the selected line's typist over all their tests. */
    void showTypistChart();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void openSources();
    void chooseSamplesFolder();
    /** The hall's rows, checked against the samples at hand, as the board's lines. */
    std::vector<BoardRow> checkedHallRows(std::vector<BoardRow>::const_iterator from,
                                          std::vector<BoardRow>::const_iterator to) const;
    /** Takes a hall's update whose rows have been made lines and checked, beside the window. */
    void takeCheckedHallUpdate(const hall::HallUpdate& update, std::vector<BoardRow> rows,
                               std::vector<BoardRow> checked);
    void exportView();
    void printView();
    /** Applies the view and the filters to what was read. */
    void refresh();
    const BoardRow* selectedLine() const;
    /**
     * Runs `work` beside the window's thread with a progress dialog and its cancel, the
     * window's events going on meanwhile; false when it was cancelled. Rethrows its failure.
     */
    bool runBesideTheWindow(const QString& label, std::size_t total,
                            const std::function<void(WorkProgress&)>& work);
    /** The heading of the PDF and the print: the contest's title, the round's after it. */
    QString pageTitle() const;
    /** Sets the roster's group on the lines of the rounds whose rosters have been read. */
    void applyRosterGroups();
    const hall::ContestRound* chosenRound() const;
    /** Reads the round's progress from the server, for its results that came unchecked. */
    void checkAgainstServerProgress(const std::string& roundId);
    void takeServerProgress(const std::string& roundId);
    void chooseGroup();
    /** Joins the reading thread, its result dropped. */
    void stopReading();
    /** Shows what the reading thread read, once it is done. */
    void takeReadResult();

    std::vector<std::string> m_sources;
    BoardData m_data;
    std::thread m_reader;
    std::atomic<bool> m_stopReading = false;
    bool m_readCancelled = false;
    BoardData m_readResult;        ///< written by the reader, read after it is joined
    bool m_working = false;        ///< an export or a print runs beside the window
    bool m_refreshWaiting = false; ///< the filters changed while it ran
    struct WaitingHallUpdate;
    std::vector<WaitingHallUpdate> m_hallUpdatesWaiting;
    /**
     * The hall's rows as they came, their logs kept, so that a samples folder chosen later
     * checks them again; a contest's rows, not a history's 100,000.
     */
    std::vector<BoardRow> m_hallRows;
    std::string m_samplesFolder;
    /** The speed limit of the check, read by the hall's listener thread too. */
    std::atomic<double> m_speedLimit = kDefaultSpeedLimit;
    /**
     * The samples of the last reading, handed over with its lines; the hall's rows are checked
     * on them, on the listener's thread as they come.
     */
    std::atomic<std::shared_ptr<const SampleFolders>> m_samples{
        std::make_shared<const SampleFolders>()};
    std::shared_ptr<const SampleFolders> m_readSamples;
    /** The reader's checked copies of the hall's rows that had come when it started. */
    std::vector<BoardRow> m_readHallLines;
    std::vector<std::string> m_hallNotes;    ///< how the hall stands now: replaced by each update
    std::vector<std::string> m_hallRowNotes; ///< rows of the hall that could not be read
    std::unique_ptr<hall::HallListener> m_hall;
    RoundServices m_roundServices;
    std::unique_ptr<RoundWorker> m_roundWorker;
    QPointer<RoundsPanel> m_roundsPanel;
    std::vector<QPointer<RaceView>> m_races;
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
    BoardModel* m_model;
    QTableView* m_table;
    QComboBox* m_view;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QComboBox* m_sample;
    QLineEdit* m_name;
    QLineEdit* m_title;
    QComboBox* m_round;
    QComboBox* m_group;
    QCheckBox* m_verifiedOnly;
    QPushButton* m_roundsButton;
    QPlainTextEdit* m_notes;
    QTimer* m_typingPause;
    QProgressBar* m_readProgress;
    QPushButton* m_cancelReading;
};

} // namespace quarvel::board
