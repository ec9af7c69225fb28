// Every thread of the board's own work is a task of the controller's pool, its end told on the
// window's thread by a future's watcher; the controller waits for its pool before anything a
// task reads goes. The hall's listener and the round calls keep threads of their own, joined
// with them.
#include "board_controller.h"

#include "board/progress_agreement.h"
#include "board/ranking.h"
#include "board/reported_line.h"
#include "board/same_tests.h"
#include "board/sources.h"
#include "board_model.h"
#include "hall/hall_listener.h"
#include "race_view.h"
#include "round_worker.h"

#include <QFutureWatcher>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace quarvel::board {
namespace {

bool isDate(const QString& text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return date.match(text).hasMatch();
}

} // namespace

/** A hall's update held while an export reads the lines, its rows made and checked already. */
struct BoardController::WaitingHallUpdate
{
    hall::HallUpdate update;
    std::vector<BoardRow> rows;
    std::vector<BoardRow> checked;
};

BoardController::BoardController(QObject* parent) : QObject(parent), m_model(new BoardModel(this))
{
    m_pool.setObjectName(QStringLiteral("board work"));
}

BoardController::~BoardController()
{
    m_stopReading = true;
    if (m_workProgress)
        m_workProgress->stop = true;
    m_hall.reset(); // its thread checks rows on what is below
    m_pool.waitForDone();
    m_roundWorker.reset();
}

void BoardController::addSources(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (std::find(m_sources.begin(), m_sources.end(), path) == m_sources.end())
            m_sources.push_back(path);
    reload();
}

void BoardController::reload()
{
    // Read beside the window's thread: a 100 MB results file or a history of 100,000 tests
    // never holds up the window, and the organiser may cancel it.
    stopReading();
    m_readCancelled = false;
    m_stopReading = false;
    // The hall's rows are checked again with the new samples beside the window too: a copy of
    // those that came so far; any that come meanwhile are checked when the reading is taken.
    BoardReading reading;
    reading.sources = m_sources;
    reading.samplesFolder = m_samplesFolder;
    reading.settings = VerdictSettings{m_speedLimit.load()};
    reading.hallRows = m_hallRows;
    reading.roundSamples = m_roundSamples;
    reading.streamed = m_streamed;
    QFuture<BoardRead> future = QtConcurrent::run(
        &m_pool, [this, reading = std::move(reading)](QPromise<BoardRead>& promise) {
            promise.setProgressRange(0, static_cast<int>(reading.sources.size()));
            promise.addResult(readBoard(reading, m_stopReading, [&](std::size_t read) {
                promise.setProgressValue(static_cast<int>(read));
            }));
        });
    auto* watcher = new QFutureWatcher<BoardRead>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this,
            &BoardController::readingProgressed);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Taken already by a wait, or stopped and replaced by a reading that goes on.
        if (m_reading && m_reading->isFinished())
            takeReadResult();
    });
    watcher->setFuture(future);
    m_reading = future;
    emit readingStarted(static_cast<int>(m_sources.size()));
}

void BoardController::cancelReading()
{
    if (!m_reading)
        return;
    m_readCancelled = true;
    m_stopReading = true;
    waitForReading();
}

void BoardController::waitForReading()
{
    if (!m_reading)
        return;
    m_reading->waitForFinished();
    takeReadResult();
}

void BoardController::stopReading()
{
    if (!m_reading)
        return;
    m_stopReading = true;
    m_reading->waitForFinished();
    m_reading.reset();
}

void BoardController::takeReadResult()
{
    if (!m_reading || m_working)
        return; // taken already by a wait, or to be taken once the work is done
    m_reading->waitForFinished();
    BoardRead read = m_reading->takeResult();
    m_reading.reset();
    emit readingDone();
    m_model->setLines({}); // it shows places in the rows about to be replaced
    const bool cancelled = m_readCancelled || read.stopped;
    m_data = cancelled ? BoardData{} : std::move(read.data);
    if (!cancelled) {
        m_samples.store(std::move(read.samples));
        m_samplesFolderChosen = !m_samplesFolder.empty();
    }
    if (m_readCancelled)
        m_data.notes.push_back("已取消读取: 点 \"重新读取\" 再读一次");
    // The hall's rows that the reading checked, then any that came meanwhile (or all of them,
    // when the reading was cancelled).
    const std::size_t checkedByTheReading = cancelled ? 0 : read.hallLines.size();
    std::move(read.hallLines.begin(),
              read.hallLines.begin() + static_cast<std::ptrdiff_t>(checkedByTheReading),
              std::back_inserter(m_data.rows));
    for (BoardRow& line :
         checkedHallRows(m_hallRows.begin() + static_cast<std::ptrdiff_t>(checkedByTheReading),
                         m_hallRows.end()))
        m_data.rows.push_back(std::move(line));
    flagNamesInSeveralSources(m_data);
    flagCopiedLogs(m_data);
    refresh();
}

void BoardController::setSamplesFolder(const std::string& folder)
{
    m_samplesFolder = folder;
    reload();
}

void BoardController::setSpeedLimit(double charactersAMinute)
{
    m_speedLimit = charactersAMinute;
    reload();
}

std::vector<BoardRow>
BoardController::checkedHallRows(std::vector<BoardRow>::const_iterator from,
                                 std::vector<BoardRow>::const_iterator to) const
{
    const std::shared_ptr<const SampleFolders> samples = m_samples.load();
    return board::checkedHallRows(from, to, *samples, *m_roundSamples,
                                  VerdictSettings{m_speedLimit.load()},
                                  m_samplesFolderChosen.load(), *m_streamed);
}

void BoardController::showHall(const std::string& conninfo)
{
    m_hallNotes = {"正在连接比赛服务器..."};
    m_hall = std::make_unique<hall::HallListener>(conninfo, [this](hall::HallUpdate update) {
        // From the listener's thread, which stops before this goes. Each row is checked here,
        // beside the window's thread: a hall's first read brings every row at once.
        std::vector<BoardRow> rows;
        rows.reserve(update.rows.size());
        for (hall::HallRow& row : update.rows)
            rows.push_back(boardRowOf(std::move(row.row)));
        update.rows.clear();
        std::vector<BoardRow> checked = checkedHallRows(rows.begin(), rows.end());
        QMetaObject::invokeMethod(
            this,
            [this, update = std::move(update), rows = std::move(rows),
             checked = std::move(checked)]() mutable {
                takeCheckedHallUpdate(update, std::move(rows), std::move(checked));
            },
            Qt::QueuedConnection);
    });
    refresh();
}

void BoardController::takeHallUpdate(const hall::HallUpdate& update)
{
    std::vector<BoardRow> rows;
    for (const hall::HallRow& row : update.rows)
        rows.push_back(boardRowOf(row.row));
    std::vector<BoardRow> checked = checkedHallRows(rows.begin(), rows.end());
    takeCheckedHallUpdate(update, std::move(rows), std::move(checked));
}

void BoardController::takeCheckedHallUpdate(const hall::HallUpdate& update,
                                            std::vector<BoardRow> rows,
                                            std::vector<BoardRow> checked)
{
    if (m_working) {
        // An export reads the rows as they are.
        m_hallUpdatesWaiting.push_back({update, std::move(rows), std::move(checked)});
        return;
    }
    std::move(rows.begin(), rows.end(), std::back_inserter(m_hallRows));
    m_hallNotes.clear();
    if (!update.problem.empty())
        m_hallNotes.push_back(update.problem);
    if (!update.silentSeats.empty()) {
        std::string seats;
        for (const std::string& seat : update.silentSeats)
            seats += (seats.empty() ? "" : ", ") + seat;
        m_hallNotes.push_back("尚未上传成绩的座位 (" + std::to_string(update.silentSeats.size()) +
                              "): " + seats);
    }
    // Each unreadable row is told once, by the read that met it, so its note stays.
    m_hallRowNotes.insert(m_hallRowNotes.end(), update.notes.begin(), update.notes.end());
    // A round's result finishes its seat in the round's race at once.
    std::set<std::string> unmatched;
    for (const BoardRow& line : checked) {
        if (line.roundId.empty())
            continue;
        emit roundLineArrived(line);
        if (line.verdict.flags.progress == ProgressAgreement::NotChecked)
            unmatched.insert(line.roundId);
    }
    for (const std::string& roundId : unmatched)
        checkAgainstServerProgress(roundId);
    // The files are not read again for a new arrival: only what came is added.
    std::move(checked.begin(), checked.end(), std::back_inserter(m_data.rows));
    flagNamesInSeveralSources(m_data);
    flagCopiedLogs(m_data);
    refresh();
}

void BoardController::choose(const BoardChoice& choice)
{
    m_choice = choice;
    refresh();
}

void BoardController::refresh()
{
    if (m_working) {
        m_refreshWaiting = true; // an export reads the lines shown: they stay until it is done
        return;
    }
    RowFilter filter;
    QStringList notes;
    const QString from = m_choice.fromDate.trimmed();
    const QString to = m_choice.toDate.trimmed();
    for (const QString& text : {from, to})
        if (!text.isEmpty() && !isDate(text))
            notes << QStringLiteral("日期\"%1\"无效: 请写成 YYYY-MM-DD, 如 2026-12-16").arg(text);
    if (isDate(from))
        filter.fromDate = from.toStdString();
    if (isDate(to))
        filter.toDate = to.toStdString();
    filter.sampleDigit = m_choice.sampleDigit;
    filter.nameContains = m_choice.nameContains.trimmed().toStdString();
    filter.verifiedOnly = m_choice.verifiedOnly;
    if (roundOf(m_choice.roundId)) {
        filter.roundId = m_choice.roundId;
        applyRosterGroups();
        if (!m_choice.group.empty())
            filter.group = m_choice.group;
    }

    // The model orders places in the rows read: 100,000 lines are never copied to be shown.
    std::vector<std::size_t> kept = filteredRows(m_data.rows, filter);
    switch (m_choice.view) {
    case 0:
        m_model->setLines(m_data.rows, rankingOrder(m_data.rows, kept, RankBy::Latest));
        break;
    case 1:
        m_model->setLines(m_data.rows, rankingOrder(m_data.rows, kept, RankBy::Best));
        break;
    default:
        m_model->setLines(m_data.rows, historyOrder(m_data.rows, std::move(kept)));
        break;
    }
    if (!filter.fromDate.empty() || !filter.toDate.empty()) {
        const auto undated =
            std::count_if(m_data.rows.begin(), m_data.rows.end(),
                          [](const BoardRow& row) { return row.finishedUtc.empty(); });
        if (undated > 0)
            notes << QStringLiteral("按日期筛选时, 成绩文件 (Note.ini) 中没有日期的 %1 行未显示")
                         .arg(undated);
    }
    for (const std::string& note : m_hallNotes)
        notes << QString::fromStdString(note);
    if (!m_roundsProblem.empty())
        notes << QString::fromStdString(m_roundsProblem);
    for (const std::string& note : m_hallRowNotes)
        notes << QString::fromStdString(note);
    for (const std::string& error : m_data.errors)
        notes << QString::fromStdString(error);
    for (const std::string& note : m_data.notes)
        notes << QString::fromStdString(note);
    for (const UnreadableLine& line : m_data.unreadable)
        notes << QStringLiteral("%1 第 %2 行不是成绩记录: %3")
                     .arg(QString::fromStdString(line.source))
                     .arg(line.lineNumber)
                     .arg(QString::fromStdString(line.text));
    m_notes = notes.join(QLatin1Char('\n'));
    emit notesChanged(m_notes);
}

std::optional<BoardWork> BoardController::startWork(std::size_t total,
                                                    std::function<void(WorkProgress&)> work)
{
    if (m_working)
        return std::nullopt;
    auto progress = std::make_shared<WorkProgress>();
    progress->total = total;
    m_working = true;
    m_workProgress = progress;
    QFuture<void> done =
        QtConcurrent::run(&m_pool, [work = std::move(work), progress] { work(*progress); });
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, progress] {
        watcher->deleteLater();
        workDone(progress);
    });
    watcher->setFuture(done);
    return BoardWork{std::move(progress), std::move(done)};
}

void BoardController::finishWork(const BoardWork& work)
{
    std::exception_ptr failure;
    try {
        QFuture<void>(work.done).waitForFinished();
    } catch (const QUnhandledException& unhandled) {
        // What the work threw, as it threw it: QtConcurrent wraps whatever is no QException.
        failure = unhandled.exception() ? unhandled.exception() : std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    workDone(work.progress);
    if (failure)
        std::rethrow_exception(failure);
}

void BoardController::workDone(const std::shared_ptr<WorkProgress>& progress)
{
    if (!m_working || m_workProgress != progress)
        return; // told already, by a wait
    m_working = false;
    m_workProgress.reset();
    if (std::exchange(m_refreshWaiting, false))
        refresh();
    for (WaitingHallUpdate& waiting : std::exchange(m_hallUpdatesWaiting, {}))
        takeCheckedHallUpdate(waiting.update, std::move(waiting.rows), std::move(waiting.checked));
    if (m_reading && m_reading->isFinished())
        takeReadResult();
}

void BoardController::setRoundServices(RoundServices services)
{
    m_roundServices = std::move(services);
    m_roundWorker = std::make_unique<RoundWorker>(m_roundServices());
    m_roundWorker->ask([](RoundService& s) { return s.clockOffsetMs(); },
                       [this](std::int64_t offset) {
                           m_clockOffsetMs = offset;
                           emit clockOffsetChanged(offset);
                       },
                       [](const QString&) {}); // the rounds' read says why
    m_roundWorker->ask([](RoundService& s) { return s.readRounds(); },
                       [this](const std::vector<hall::ContestRound>& rounds) {
                           m_roundsProblem.clear();
                           takeRounds(rounds);
                       },
                       [this](const QString& message) {
                           m_roundsProblem = "无法读取比赛轮次: " + message.toStdString();
                           refresh();
                       });
}

const hall::ContestRound* BoardController::roundOf(const std::string& roundId) const
{
    if (roundId.empty())
        return nullptr;
    for (const hall::ContestRound& round : m_rounds)
        if (round.id == roundId)
            return &round;
    return nullptr;
}

void BoardController::takeRounds(const std::vector<hall::ContestRound>& rounds)
{
    m_rounds = rounds;
    emit roundsChanged();
    askRoundSamples();
}

void BoardController::askRoundSamples()
{
    // A board started after a round was made has its text from the server alone: each round's
    // sample is read once, and the lines typed on it are checked again with it.
    if (!m_roundWorker)
        return;
    for (const hall::ContestRound& round : m_rounds) {
        if (m_roundSamples->sampleOf(round.sampleSha256) ||
            !m_roundSamplesAsked.insert(round.id).second)
            continue;
        m_roundWorker->ask(
            [id = round.id](RoundService& s) { return s.readRoundSample(id); },
            [this, sha256 = round.sampleSha256](const std::optional<std::string>& bytes) {
                if (!bytes)
                    return;
                addRoundSample(*bytes);
                // A checked line keeps its digest's start only, where its sample was not found.
                const auto waited = [&](const BoardRow& line) {
                    return line.verdict.reason == UncheckedReason::UnknownSample &&
                           sha256.starts_with(line.verdict.detail);
                };
                if (std::any_of(m_data.rows.begin(), m_data.rows.end(), waited))
                    reload();
            },
            // Asked again with the next reading of the rounds.
            [this, id = round.id](const QString&) { m_roundSamplesAsked.erase(id); });
    }
}

void BoardController::askRoster(const std::string& roundId)
{
    const hall::ContestRound* round = roundOf(roundId);
    if (!round || !round->hasRoster || m_rosters.contains(round->id) || !m_roundWorker)
        return;
    m_roundWorker->ask([id = round->id](RoundService& s) { return s.readRoster(id); },
                       [this, id = round->id](const std::vector<hall::RosterEntry>& entries) {
                           std::vector<RosterLine> roster;
                           for (const hall::RosterEntry& e : entries)
                               roster.push_back({e.seat, e.name, e.group});
                           takeRoster(id, roster);
                       },
                       [this](const QString& message) {
                           emit failed(QStringLiteral("无法读取这一轮的名单: ") + message);
                       });
}

void BoardController::takeRoster(const std::string& roundId, const std::vector<RosterLine>& roster)
{
    std::map<std::string, RosterLine>& bySeat = m_rosters[roundId];
    bySeat.clear();
    for (const RosterLine& line : roster)
        bySeat.emplace(line.seat, line);
    emit rosterRead(roundId);
    refresh();
}

std::set<std::string> BoardController::groupsOf(const std::string& roundId) const
{
    std::set<std::string> groups;
    if (const auto roster = m_rosters.find(roundId); roster != m_rosters.end())
        for (const auto& [seat, line] : roster->second)
            if (!line.group.empty())
                groups.insert(line.group);
    return groups;
}

void BoardController::applyRosterGroups()
{
    for (BoardRow& row : m_data.rows) {
        if (row.roundId.empty())
            continue;
        const auto roster = m_rosters.find(row.roundId);
        if (roster == m_rosters.end())
            continue;
        const auto line = roster->second.find(seatOf(row));
        row.group = line == roster->second.end() ? std::string() : line->second.group;
        if (line != roster->second.end() && row.name.empty())
            row.name = line->second.name;
    }
}

void BoardController::addRoundSample(const std::string& fileBytes)
{
    try {
        m_roundSamples->addRoundSample(fileBytes);
    } catch (const std::exception&) {
        // A sample that reads as no text checks nothing: the server took it, the board cannot.
    }
}

std::shared_ptr<const core::AnsiString> BoardController::sampleOf(const std::string& sha256) const
{
    const core::AnsiString* known = m_roundSamples->sampleOf(sha256);
    if (!known)
        known = m_samples.load()->sampleOf(sha256);
    // A copy: the samples folder's texts go with its next reading.
    return known ? std::make_shared<const core::AnsiString>(*known) : nullptr;
}

void BoardController::checkAgainstServerProgress(const std::string& roundId)
{
    // No race view streamed this round's progress here: the server keeps each seat's latest,
    // which the results that came without a check are compared with once it is read.
    if (!m_roundWorker)
        return;
    // One read of a round at a time: results coming meanwhile wait for one more, not one each.
    const auto [pending, isNew] = m_progressReads.try_emplace(roundId, false);
    if (!isNew) {
        pending->second = true;
        return;
    }
    m_roundWorker->ask(
        [roundId, streamed = m_streamed](RoundService& s) {
            for (hall::SeatProgress& progress : s.readProgress(roundId, std::nullopt))
                streamed->keep(roundId, seatReportOf(std::move(progress)));
            return true;
        },
        [this, roundId](bool) {
            const bool again = m_progressReads[roundId];
            m_progressReads.erase(roundId);
            takeServerProgress(roundId);
            if (again)
                checkAgainstServerProgress(roundId);
        },
        [this, roundId](const QString&) { m_progressReads.erase(roundId); });
}

void BoardController::takeServerProgress(const std::string& roundId)
{
    if (m_working) { // an export reads the lines: their flags wait until it is done
        QTimer::singleShot(500, this, [this, roundId] { takeServerProgress(roundId); });
        return;
    }
    const std::shared_ptr<const SampleFolders> samples = m_samples.load();
    const SamplesInTurn known(*samples, *m_roundSamples);
    std::map<std::string, const BoardRow*> logs; // the rows as they came, by their test's id
    for (const BoardRow& raw : m_hallRows)
        if (raw.roundId == roundId && !raw.id.empty())
            logs.emplace(raw.id, &raw);
    bool changed = false;
    for (BoardRow& line : m_data.rows) {
        if (line.roundId != roundId || line.verdict.flags.progress != ProgressAgreement::NotChecked)
            continue;
        const auto raw = logs.find(line.id);
        const std::optional<SeatReport> last = m_streamed->latest(roundId, seatOf(line));
        if (raw == logs.end() || !last)
            continue;
        const BoardRow& came = *raw->second;
        line.verdict.flags.progress =
            agreementOf(came.keystrokeLog, *last,
                        came.sampleSha256.empty() ? nullptr : known.sampleOf(came.sampleSha256));
        changed = true;
    }
    if (changed)
        refresh();
}

} // namespace quarvel::board
