// The other side of the results file's process tests.
//   results_writer_child <results file> <first value>    stores A01 in a loop until killed
//   results_writer_child <results file> --names <prefix> <count> [<lock wait in ms>]
//                                                        stores <prefix>0 ... once each, then ends
//   results_writer_child --hold <results file> busy <ms> holds the file's lock while at work for
//                                                        <ms>, as a long rewrite does, then ends
//   results_writer_child --hold <results file> idle      holds the file's lock, stuck, until killed
//   results_writer_child --own-folder <name> <record>    stores the record under the name (in
//                                                        UTF-8) in the results file of the
//                                                        folder the program lies in
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/program_files.h"
#include "core/program_folder.h"
#include "core/results_file.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "core/platform/win32/wide_text.h"
#endif

namespace {

/**
 * The arguments in UTF-8, as the core takes paths. Windows hands main its arguments in the
 * machine's code page, which may lack the characters of a Chinese folder's name: they are
 * taken from the wide command line instead.
 */
std::vector<std::string> utf8Arguments(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(quarvel::core::platform::utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = utf8Arguments(argc, argv);
    const std::string section = "\xB3\xC9\xBC\xA8\xBC\xC7\xC2\xBC"; // 成绩记录
    try {
        if ((args.size() == 5 || args.size() == 6) && args[2] == "--names") {
            // Eight writers on a slow (sanitizer) build may wait long for their turn: this
            // side is about entries never being lost, not about the wait being bounded.
            const std::chrono::milliseconds lockWait =
                args.size() == 6 ? std::chrono::milliseconds(std::stol(args[5]))
                                 : std::chrono::minutes(2);
            for (long n = 0; n < std::stol(args[4]); ++n)
                quarvel::core::writeProfileString(args[1], section, args[3] + std::to_string(n),
                                                  std::to_string(n) + ";1;0;1", lockWait);
            return 0;
        }
#ifndef _WIN32
        if ((args.size() == 4 || args.size() == 5) && args[1] == "--hold") {
            const int file = ::open(args[2].c_str(), O_RDWR | O_CLOEXEC);
            if (file < 0 || ::flock(file, LOCK_EX) != 0)
                return 1;
            if (args[3] == "idle")
                for (;;)
                    ::pause();
            // At work as a rewrite is: on the processor, nothing to see in the file yet.
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stol(args.at(4)));
            volatile unsigned long turns = 0;
            while (std::chrono::steady_clock::now() < until)
                turns = turns + 1;
            // Let go as a writer does when its rewrite is done, not at the process's end: what
            // a sanitizer does on the way out is no rewrite to wait for.
            ::close(file);
            return 0;
        }
#endif
        if (args.size() == 4 && args[1] == "--own-folder") {
            quarvel::core::ProgramFiles(quarvel::core::programFolder())
                .storeRecord(quarvel::core::ansiFromUtf8(args[2]), args[3]);
            return 0;
        }
        if (args.size() != 3)
            return 2;
        for (long value = std::stol(args[2]);; ++value)
            quarvel::core::writeProfileString(args[1], section, "A01", std::to_string(value));
    } catch (const quarvel::core::Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
