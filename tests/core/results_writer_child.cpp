// The other side of the results file's process tests.
//   results_writer_child <results file> <first value>    stores A01 in a loop until killed
//   results_writer_child <results file> --names <prefix> <count>
//                                                        stores <prefix>0 ... once each, then ends
#include "core/errors.h"
#include "core/results_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const std::string section = "\xB3\xC9\xBC\xA8\xBC\xC7\xC2\xBC"; // 成绩记录
    try {
        if (argc == 5 && std::strcmp(argv[2], "--names") == 0) {
            // Eight writers on a slow (sanitizer) build may wait long for their turn: this
            // side is about entries never being lost, not about the wait being bounded.
            for (long n = 0; n < std::stol(argv[4]); ++n)
                quarvel::core::writeProfileString(argv[1], section, argv[3] + std::to_string(n),
                                                  std::to_string(n) + ";1;0;1",
                                                  std::chrono::minutes(2));
            return 0;
        }
        if (argc != 3)
            return 2;
        for (long value = std::stol(argv[2]);; ++value)
            quarvel::core::writeProfileString(argv[1], section, "A01", std::to_string(value));
    } catch (const quarvel::core::Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
