// Makes a benchmark's history with real logs where a command can be timed on it:
//   make_bench_history FOLDER COUNT CHARACTERS MINUTES
// then, for instance, /usr/bin/time -v quarvel-board --export out.csv FOLDER/History.db.
#include "history_with_logs.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT CHARACTERS MINUTES\n", argv[0]);
        return 2;
    }
    try {
        const std::string path = quarvel::bench::historyWithLogs(
            argv[1], std::stol(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]));
        std::printf("%s\n", path.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
