// Stores records in a loop until it is killed: the other side of the crash-consistency test.
//   results_writer_child <results file> <first value>
#include "core/errors.h"
#include "core/results_file.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string section = "\xB3\xC9\xBC\xA8\xBC\xC7\xC2\xBC"; // 成绩记录
    for (long value = std::stol(argv[2]);; ++value) {
        try {
            quarvel::core::writeProfileString(argv[1], section, "A01", std::to_string(value));
        } catch (const quarvel::core::Exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
}
