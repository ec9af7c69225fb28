// Writes a made-up room for the key figures' read-back: one PC whose history holds a test typed
// on a keyboard, its log paying each change with the keys that made it.
//   key_figures_room <folder>
#include "typist_fixture.h"

#include "core/ansi_text.h"
#include "core/key_figures.h"
#include "core/keystroke_log.h"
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

/** 春眠 by its pinyin, a wrong x and its Backspace, then 不觉晓: 28 presses, 26 of them kept. */
std::string keyedLog()
{
    const auto keys = [](std::uint32_t presses, std::uint32_t backspaces = 0) {
        return core::KeyPayment{core::KeySource::Keyboard, presses, backspaces};
    };
    const core::AnsiString spring = core::ansiFromUtf8("春眠");
    const core::AnsiString rest = core::ansiFromUtf8("不觉晓");
    core::KeystrokeLog log;
    log.record(5'000, {0, 0, spring, core::EditRoute::InputMethodCommit, keys(12)});
    log.record(6'000, {spring.size(), 0, "x", core::EditRoute::Key, keys(1)});
    log.record(6'500, {spring.size(), 1, "", core::EditRoute::Key, keys(1, 1)});
    log.record(20'000, {spring.size(), 0, rest, core::EditRoute::InputMethodCommit, keys(14)});
    return log.bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path room = argv[1];
    write(room / "pc1" / "Text" / "Text3.txt", testing::poemSampleFile());
    core::FinishedTest test = testing::poemTest("键盘", {{20'000, "春眠不觉晓"}}, 1);
    test.keystrokeLog = keyedLog();
    test.keys = core::keyFiguresOf(test.keystrokeLog, test.minutes);
    store::HistoryStore((room / "pc1" / "History.db").string()).append(test);
    return 0;
}
