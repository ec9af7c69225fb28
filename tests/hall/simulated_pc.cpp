// A typist's PC for the hall's tests, as a process of its own so that it can be killed: it
// stores tests in its history and sends them, until it is killed. With `round` it takes part
// in the hall's next contest round instead, typing at a typist's pace, and sends that test.
//   hall_simulated_pc <program folder> <tests> [--store-only]
//   hall_simulated_pc <program folder> round
#include "hall/contest_settings.h"
#include "hall/hall_sender.h"
#include "store/history_store.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/simulated_round.h"

#include <cstdio>
#include <string>
#include <thread>

using namespace quarvel;

namespace {

constexpr const char* kUsage =
    "usage: hall_simulated_pc <program folder> <tests> [--store-only]\n"
    "       hall_simulated_pc <program folder> round\n"
    "The folder holds the seat's Contest.ini and Contest.pgpass; <tests> tests are stored in\n"
    "its History.db and sent until the program is killed (--store-only: stored, not sent).\n"
    "With round it types the hall's next round for the seat and sends that test.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const auto settings = hall::readContestSettings(folder);
    if (!settings) {
        std::fprintf(stderr, "hall_simulated_pc: no Contest.ini in %s\n", folder.c_str());
        return 2;
    }
    if (std::string(argv[2]) == "round") {
        hall::HallSender sender(*settings, folder + "History.db", [](const hall::HallStatus&) {});
        store::HistoryStore(folder + "History.db")
            .append(testing::typeRound(*settings, std::chrono::milliseconds(250)));
        std::printf("round test kept\n");
        std::fflush(stdout);
        sender.wake();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const bool storeOnly = argc > 3 && std::string(argv[3]) == "--store-only";
    store::HistoryStore history(folder + "History.db");
    std::unique_ptr<hall::HallSender> sender;
    if (!storeOnly)
        sender = std::make_unique<hall::HallSender>(*settings, folder + "History.db",
                                                    [](const hall::HallStatus&) {});
    for (int i = 0; i < std::stoi(argv[2]); ++i) {
        history.append(testing::finishedTest("考生"));
        if (sender)
            sender->wake();
    }
    if (storeOnly)
        return 0;
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
