// The results board: every source merged, ranked or in full, filtered, charted and exported.
#pragma once

#include "board/ranking.h"
#include "board_controller.h"

#include "hall/contest_round.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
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

namespace quarvel::board {

class BoardModel;
class RaceView;
class RoundsPanel;

/** Shows a BoardController and asks it what the organiser chooses. */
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
    void takeHallUpdate(const hall::HallUpdate& update) { m_board.takeHallUpdate(update); }

    /** Makes a service of the hall's rounds, a connection of its own each. */
    using RoundServices = BoardController::RoundServices;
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
    void takeRounds(const std::vector<hall::ContestRound>& rounds) { m_board.takeRounds(rounds); }
    /** A round's roster, whose groups its lines take. */
    void takeRoster(const std::string& roundId, const std::vector<RosterLine>& roster)
    {
        m_board.takeRoster(roundId, roster);
    }
    /** A round's sample file bytes, so that its lines and its race know the sample. */
    void addRoundSample(const std::string& fileBytes) { m_board.addRoundSample(fileBytes); }
    /** The title of the chosen round's exports (with its group when one is chosen); or empty. */
    std::string roundExportTitle() const;
    /** The latest progress each seat streamed, which the final results are checked against. */
    StreamedProgress& streamedProgress() { return m_board.streamedProgress(); }

    /**
     * The folder of sample files each line is checked against (besides the samples of each
     * source's program folder), and the speed limit; the sources are read and checked again.
     */
    void setSamplesFolder(const std::string& folder);
    void setSpeedLimit(double charactersAMinute);
    const std::string& samplesFolder() const { return m_board.samplesFolder(); }

    /** Adds sources (results files, histories, folders) and reads them all again. */
    void addSources(const std::vector<std::string>& paths) { m_board.addSources(paths); }
    /**
     * Reads every source again, beside the window's thread: the window shows a progress bar
     * and a cancel until the lines read replace those shown.
     */
    void reload() { m_board.reload(); }
    /** Stops the reading in progress; the board is left empty, and the notes say so. */
    void cancelReading() { m_board.cancelReading(); }
    bool isReading() const { return m_board.isReading(); }
    /** Waits until the reading in progress is done and shown (a script's or a test's wait). */
    void waitForReading() { m_board.waitForReading(); }

    /**
     * Exports the current view, in its order, to a .csv (UTF-8 with a mark, or GBK with
     * `gbk`), .xlsx or .pdf file, and waits for it (a script's or a test's wait: the export
     * button's goes on beside the window); a failure or an unknown kind shows a message.
     */
    bool exportTo(const QString& path, bool gbk = false);
    /** The file an export goes to: the name typed, with the chosen type's extension if it has none.
     */
    static QString exportPathFor(const QString& typed, const QString& chosenType);
    /**
     * Prints the current view on the printer as the system's print dialog set it up: the title
     * line and the column titles on every page, page numbers; a failure shows a message. It
     * waits for the print, as exportTo() for its export.
     */
    bool printTo(QPrinter& printer);

    BoardController& board() { return m_board; }
    BoardModel& model() { return m_board.model(); }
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
    void exportView();
    void printView();
    /** Hands what the filters say to the board, which shows it. */
    void refresh();
    const BoardRow* selectedLine() const;
    /** The heading of the PDF and the print: the contest's title, the round's after it. */
    QString pageTitle() const;
    const hall::ContestRound* chosenRound() const;
    void chooseGroup();
    void showRounds();
    void showReadingStarted(int sources);
    /** The export or the print of the view, or why there is none; started beside the window. */
    std::optional<BoardWork> startExport(const QString& path, bool gbk);
    std::optional<BoardWork> startPrint(QPrinter& printer, std::shared_ptr<bool> painted);
    /**
     * Shows the work's progress and its cancel while the window goes on; `finished` hears
     * whether it was done, once it ends, its failure shown.
     */
    void showWork(const QString& label, BoardWork work, std::function<void(bool done)> finished);
    /** Waits for the work (a script's wait) and shows its failure; whether it was done. */
    bool waitForWork(const BoardWork& work);

    /** The lines the table shows, and the round worker the rounds' panel asks. */
    BoardController m_board;
    QPointer<RoundsPanel> m_roundsPanel;
    std::vector<QPointer<RaceView>> m_races;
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
