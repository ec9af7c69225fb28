// Writes a made-up room for the typists' pages read-back: two PCs with histories and their
// sample beside them, and one with a results file only.
//   typist_pages_room <folder>
#include "typist_fixture.h"

#include "core/ansi_text.h"
#include "store/history_store.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace quarvel;

namespace {

void write(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path room = argv[1];
    for (const char* pc : {"pc1", "pc2"})
        write(room / pc / "Text" / "Text3.txt", testing::poemSampleFile());
    store::HistoryStore((room / "pc1" / "History.db").string())
        .append(testing::poemTest("甲", {{30'000, "春眠"}}, 1));
    store::HistoryStore((room / "pc2" / "History.db").string())
        .append(testing::poemTest(
            "乙", {{20'000, "春眠"}, {40'000, "春眠不觉晓"}, {70'000, "春眠不觉晓外处闻啼"}}, 2));
    write(room / "pc3" / "Note.ini", core::ansiFromUtf8("[成绩记录]\r\n丙=1;1;0;1\r\n"));
    return 0;
}
