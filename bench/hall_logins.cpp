// A hall's PCs all logging in at once, each with the two connections a typing PC holds (its
// sender and its round watcher), beside the organiser's board with its rounds' panel and two
// race views open (offscreen): how long until every connection is in, what one seat's login
// costs alone, and how many connections the board holds.
// A benchmark, run by hand on a machine left to it:
//   QT_QPA_PLATFORM=offscreen hall_logins [PCs (200)] [senders only: 0 or 1]
#include "board/window/board_window.h"
#include "board/window/hall_round_service.h"
#include "hall/contest_round.h"
#include "hall/hall_sender.h"
#include "hall/round_watcher.h"
#include "hall/seat_connection.h"
#include "tests/hall/hall_fixture.h"

#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quarvel;
using namespace quarvel::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Times come from the steady clock, so a change to the system's wall clock during a run cannot
// bend them.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes its figures by value, so the sort leaves the caller's order alone. The rank is cut down to
// a whole index, with no interpolation: for 200 figures, q 0.99 gives 0.99 * 199 = 197.01, so
// index 197, the third largest; q 1 gives the largest. q must lie between 0 and 1.
double quantile(std::vector<double> figures, double q)
{
    // Without this, size() - 1 would wrap round on an empty list. -1 cannot be mistaken for a
    // measured time.
    if (figures.empty())
        return -1;
    std::sort(figures.begin(), figures.end());
    return figures[static_cast<std::size_t>(q * static_cast<double>(figures.size() - 1))];
}

/** When each of a PC's two connections first reached the hall, seconds after the storm began. */
struct PcTimes
{
    // Held by the status callbacks when they write a time, and by main whenever it reads one.
    std::mutex mutex;
    // Negative means not connected yet; the callbacks and the wait loop both test the sign.
    double sender = -1;
    double watcher = -1;
};

} // namespace

int main(int argc, char** argv)
{
    const int pcs = argc > 1 ? std::atoi(argv[1]) : 200;
    const bool sendersOnly = argc > 2 && std::atoi(argv[2]) != 0;
    // Set before the QApplication is built, because Qt picks its platform plugin there. A platform
    // already named in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Every connection takes a descriptor in this one process, 400 for the seats of 200 PCs
    // besides the board's own. A process may raise its soft limit as far as the hard one without
    // privileges.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    const std::string database = freshHallDatabase();
    std::vector<std::string> seats;
    for (int i = 1; i <= pcs; ++i)
        seats.push_back("P" + std::to_string(i));
    const auto hall = hallPcs(database, seats);
    // The seats are named P1, P2 and so on, and log in under those names. LIKE minds the case, so
    // a role such as postgres is not counted.
    const std::string seatsConnected =
        "SELECT count(*) FROM pg_stat_activity WHERE usename LIKE 'P%'";

    // One seat's login alone, one after another: what the server spends on each (SCRAM, the
    // backend's start, the schema check).
    {
        constexpr int kAlone = 50;
        // Prints the mean: 50 logins in 1.5 s come out as 30.0 ms. Each connection is destroyed
        // before the next is made, so closing it is in the figure too.
        const auto timed = [&](const char* what, const auto& login) {
            const auto start = Clock::now();
            for (int i = 0; i < kAlone; ++i)
                login();
            std::printf("%s: %.1f ms\n", what, secondsSince(start) * 1000 / kAlone);
        };
        const hall::ContestSettings& settings = hall[0]->settings;
        timed("a login with no password (the superuser on the socket)",
              [&] { hall::PgConnection bare(cluster().admin(database)); });
        timed("a seat's login (SCRAM), nothing asked", [&] {
            hall::PgConnection seat(settings.server,
                                    {{"user", settings.seat}, {"passfile", settings.passwordFile}});
        });
        timed("a seat's login as a PC makes it (SCRAM, the schema's version read)",
              [&] { hall::connectSeat(settings); });
    }

    // The organiser's board as a hall's day has it: its live view, its rounds' panel, and the
    // race views of two rounds.
    const std::string organiser = cluster().admin(database);
    hall::PgConnection admin(organiser);
    std::vector<hall::ContestRound> rounds;
    // One round running, the next set for later.
    for (const char* title : {"第一轮", "第二轮"}) {
        hall::RoundPlan plan;
        plan.title = title;
        plan.sampleName = "sample.txt";
        plan.sampleBytes = std::string(2000, 'a');
        plan.minutes = 10;
        // True only on the second pass, when the first round is already in the list. The start is
        // an hour ahead by the server's clock, not this machine's.
        if (rounds.size() == 1)
            plan.startsAtMs = serverNowMs(database) + 3'600'000;
        const std::string id = hall::createRound(admin, plan);
        // createRound hands back only the id, while openRace needs the whole round, so it is read
        // back and picked out by that id.
        for (const hall::ContestRound& round : hall::readRounds(admin))
            if (round.id == id)
                rounds.push_back(round);
    }
    board::BoardWindow board;
    board.showHall(organiser);
    board.setRoundServices(
        [organiser] { return std::make_unique<board::HallRoundService>(organiser); });
    board.openRounds();
    for (const hall::ContestRound& round : rounds)
        board.openRace(round);
    // Stands in for exec(), which is never called here: the board's timers and queued events run
    // only while this does.
    const auto processFor = [&](std::chrono::milliseconds length) {
        const auto until = Clock::now() + length;
        while (Clock::now() < until) {
            application.processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    const std::string boardConnected =
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'quarvel-board'";
    long long boardMost = 0;
    // At least five seconds for the board to open its connections before the storm. The peak is
    // taken from samples, so a connection that comes and goes between two of them is missed.
    for (int i = 0; i < 50; ++i) {
        processFor(std::chrono::milliseconds(100));
        boardMost = std::max(boardMost, count(database, boardConnected));
    }
    // Held by pointer so that each PcTimes keeps its address while the vector grows, since
    // callbacks keep it. Declared before the senders and watchers, so it is destroyed after them.
    std::vector<std::unique_ptr<PcTimes>> times;
    std::mutex problemsMutex;
    std::map<std::string, int> problems;
    const auto problem = [&](const std::string& what) {
        std::lock_guard lock(problemsMutex);
        // Cut to 120 bytes, so messages that differ only further on are counted as one.
        ++problems[what.substr(0, 120)];
    };
    std::vector<std::unique_ptr<hall::HallSender>> senders;
    std::vector<std::unique_ptr<hall::RoundWatcher>> watchers;
    const auto storm = Clock::now();
    for (const auto& pc : hall) {
        times.push_back(std::make_unique<PcTimes>());
        // Captured by value below, because this variable ends with each pass while the callback
        // lives on.
        PcTimes* mine = times.back().get();
        senders.push_back(std::make_unique<hall::HallSender>(
            pc->settings, pc->history(), [&, mine](const hall::HallStatus& status) {
                if (!status.problem.empty())
                    problem(status.problem);
                std::lock_guard lock(mine->mutex);
                // Only the first good status counts; a later reconnection does not overwrite the
                // time.
                if (status.connected && status.problem.empty() && mine->sender < 0)
                    mine->sender = secondsSince(storm);
            }));
        if (sendersOnly)
            continue;
        watchers.push_back(std::make_unique<hall::RoundWatcher>(
            pc->settings,
            [&, mine](const hall::RoundNews& news) {
                if (!news.problem.empty())
                    problem(news.problem);
                std::lock_guard lock(mine->mutex);
                // The first news without a problem is taken as the watcher's arrival.
                if (news.problem.empty() && mine->watcher < 0)
                    mine->watcher = secondsSince(storm);
            },
            [](const hall::RoundStart&) {}));
    }
    const long long wanted = sendersOnly ? pcs : 2LL * pcs;
    long long connected = 0;
    double allIn = -1;
    double nextSaid = 10;
    while (secondsSince(storm) < 240) {
        try {
            connected = count(database, seatsConnected);
        } catch (const std::exception& error) {
            // The organiser's own login turned away: said, and asked again.
            problem(std::string("the count's login: ") + error.what());
        }
        if (secondsSince(storm) >= nextSaid) {
            std::printf("after %3.0f s: %lld seat connections in\n", nextSaid, connected);
            std::fflush(stdout);
            nextSaid += 10;
        }
        // Both tests are needed: the times show that each connection got in once, the server's
        // count that all are in together.
        const bool everyPc = std::all_of(times.begin(), times.end(), [&](const auto& t) {
            std::lock_guard lock(t->mutex);
            return t->sender >= 0 && (sendersOnly || t->watcher >= 0);
        });
        if (everyPc && connected >= wanted) {
            allIn = secondsSince(storm);
            break;
        }
        // A failed sample is dropped and the peak so far stands.
        try {
            boardMost = std::max(boardMost, count(database, boardConnected));
        } catch (const std::exception&) {
        }
        processFor(std::chrono::milliseconds(100));
    }
    std::vector<double> sender;
    std::vector<double> watcher;
    for (const auto& t : times) {
        std::lock_guard lock(t->mutex);
        // PCs that never got in are left out of the quantiles, so read them beside the printed
        // number that did.
        if (t->sender >= 0)
            sender.push_back(t->sender);
        if (t->watcher >= 0)
            watcher.push_back(t->watcher);
    }
    std::printf("%d PCs%s: %lld of %lld seat connections in, all in after %.1f s\n", pcs,
                sendersOnly ? " (senders only)" : "", connected, wanted, allIn);
    std::printf("senders in: %zu, p50 %.2f s, p99 %.2f s, last %.2f s\n", sender.size(),
                quantile(sender, 0.5), quantile(sender, 0.99), quantile(sender, 1));
    if (!sendersOnly)
        std::printf("watchers in: %zu, p50 %.2f s, p99 %.2f s, last %.2f s\n", watcher.size(),
                    quantile(watcher, 0.5), quantile(watcher, 0.99), quantile(watcher, 1));
    std::printf("the board's connections (rounds' panel and two race views open): at most %lld\n",
                boardMost);
    for (const auto& [what, seen] : problems)
        std::printf("problem %d times: %s\n", seen, what.c_str());
    // allIn is still -1 if the 240 seconds ran out, which makes the exit status 1.
    return allIn >= 0 ? 0 : 1;
}
