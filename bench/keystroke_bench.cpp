// One keystroke in the real window (offscreen): from the key event to the end of its handling,
// scoring, colouring and label updates included.
#include "app/typing_services.h"
#include "core/ansi_text.h"
#include "core/keystroke_log.h"
#include "core/rich_text.h"
#include "core/typing_test.h"
#include "core/utc_time.h"
#include "frame/application.h"
#include "hall/contest_round.h"
#include "ui/Main/key_sources.h"
#include "ui/Main/main_form.h"
#include "ui/Main/rich_edit.h"
#include "ui/Main/round_link.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

using namespace quarvel;

namespace {

/** Code page 936 text of about `bytes` bytes: Chinese prose with some ASCII and line ends. */
core::AnsiString sampleOf(std::size_t bytes)
{
    const core::AnsiString line =
        core::ansiFromUtf8("打字是一门手艺，和写字一样，靠的是日复一日的练习。Typing 2024。\r\n");
    core::AnsiString text;
    while (text.size() < bytes)
        text += line;
    text.resize(bytes);
    return text;
}

/** A folder of this run's own: two runs at once (or a folder left by one) never meet. */
std::filesystem::path benchFolder(const std::string& name)
{
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

class Window
{
public:
    /** `inATest`: a test runs, so that every keystroke is kept in its log as well. */
    Window(std::size_t sampleBytes, std::size_t typedBytes, bool inATest = false)
    {
        const auto folder = benchFolder("quarvel-keystroke-bench");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Text");
        std::ofstream(folder / "zvNote.txt") << "notice";
        const core::AnsiString sample = sampleOf(sampleBytes);
        std::ofstream(folder / "Text" / "Text0.txt", std::ios::binary) << sample;
        services = std::make_unique<app::TypingServices>(folder.string() + "/");
        form = std::make_unique<ui::TMainForm>(folder.string() + "/", services->forWindow());
        form->show();
        auto& f = form->form();
        if (inATest) {
            // The timer stays on, but no tick comes: the benchmark never runs the event loop.
            f.Edit1->setText(QStringLiteral("考生"));
            f.MaskEdit1->setText(QStringLiteral("600"));
            f.MaskEdit3->setText(QStringLiteral("0"));
            form->Button1Click();
        } else {
            f.RichEdit1->loadContent(core::RichText{sample, {}});
        }
        // What has been typed so far: the sample's own start, so that it scores as correct.
        QString typed = QString::fromStdString(core::utf8FromAnsi(sample.substr(0, typedBytes)));
        typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        f.RichEdit2->setPlainText(typed);
        f.RichEdit2->setFocus();
        f.RichEdit2->moveCursor(QTextCursor::End);
        QApplication::processEvents();
    }

    void key(Qt::Key key, const QString& text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(form->form().RichEdit2, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(form->form().RichEdit2, &release);
    }

    std::unique_ptr<app::TypingServices> services; ///< before the window, gone after it
    std::unique_ptr<ui::TMainForm> form;
};

/** Appending one character, then taking it back: two keystrokes per iteration. */
void AppendAndDelete(benchmark::State& state)
{
    Window window(static_cast<std::size_t>(state.range(0)),
                  static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        window.key(Qt::Key_A, QStringLiteral("a"));
        window.key(Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

/** The same during a test: each keystroke is kept in the test's log as well. */
void AppendAndDeleteDuringATest(benchmark::State& state)
{
    Window window(static_cast<std::size_t>(state.range(0)),
                  static_cast<std::size_t>(state.range(1)), true);
    for (auto _ : state) {
        window.key(Qt::Key_A, QStringLiteral("a"));
        window.key(Qt::Key_Backspace);
    }
    if (window.form->typingTest().keystrokeLog().cut())
        state.SkipWithError("the log was cut: the figure is no longer a keystroke's");
    state.SetItemsProcessed(state.iterations() * 2);
}

/** Takes the window's progress as the round watcher's post does: under a lock, moved in. */
class SlotPosts : public ui::RoundPosts
{
public:
    void postStart(const std::string&, std::int64_t, const std::string&) override {}
    void postProgress(const std::string& roundId, hall::SeatProgress progress) override
    {
        const std::lock_guard lock(m_mutex);
        m_posted.emplace(roundId, std::move(progress));
    }

private:
    std::mutex m_mutex;
    std::optional<std::pair<std::string, hall::SeatProgress>> m_posted;
};

/**
 * The same in a contest round's test; with its progress streamed (the third argument 1), each
 * 10th iteration (20 keystrokes, two seconds of a fast typist) also posts the progress, the log
 * so far with it, as the window's timer does every two seconds.
 */
void AppendAndDeleteInARound(benchmark::State& state)
{
    const bool streamed = state.range(2) != 0;
    Window window(static_cast<std::size_t>(state.range(0)), 0);
    ui::RoundLink& link = window.form->rounds();
    link.setPosts(std::make_unique<SlotPosts>());
    hall::RoundStart start;
    start.round.round.id = "bench-round";
    start.round.round.title = "基准";
    start.round.round.minutes = 600;
    start.round.round.startsAtMs = core::SystemUtcClock().unixMilliseconds();
    start.round.mine = hall::RosterEntry{"B01", "考生", ""};
    start.sampleBytes = sampleOf(static_cast<std::size_t>(state.range(0)));
    start.startedAtMs = start.round.round.startsAtMs;
    link.start(start);
    if (!window.form->typingTest().running() ||
        window.form->typingTest().roundId() != start.round.round.id) {
        state.SkipWithError("the round's test did not start");
        return;
    }
    QString typed = QString::fromStdString(
        core::utf8FromAnsi(start.sampleBytes.substr(0, static_cast<std::size_t>(state.range(1)))));
    typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* box = window.form->form().RichEdit2;
    box->setPlainText(typed);
    box->moveCursor(QTextCursor::End);
    int keys = 0;
    for (auto _ : state) {
        window.key(Qt::Key_A, QStringLiteral("a"));
        window.key(Qt::Key_Backspace);
        if (streamed && ++keys % 10 == 0)
            link.sendProgress();
    }
    if (window.form->typingTest().keystrokeLog().cut())
        state.SkipWithError("the log was cut: the figure is no longer a keystroke's");
    state.SetItemsProcessed(state.iterations() * 2);
}

/** Deleting a character in the middle of the typed text, then typing it again. */
void DeleteInTheMiddle(benchmark::State& state)
{
    Window window(static_cast<std::size_t>(state.range(0)),
                  static_cast<std::size_t>(state.range(1)), state.range(2) != 0);
    QTextCursor middle = window.form->form().RichEdit2->textCursor();
    middle.setPosition(window.form->form().RichEdit2->document()->characterCount() / 2);
    window.form->form().RichEdit2->setTextCursor(middle);
    for (auto _ : state) {
        window.key(Qt::Key_Delete);
        window.key(Qt::Key_X, QStringLiteral("x"));
        window.key(Qt::Key_Left);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

/**
 * The log's own part of a keystroke, in the core alone: a character typed at the end and taken
 * back, each encoded into the log.
 */
void KeepTheLog(benchmark::State& state)
{
    core::KeystrokeLog log;
    const core::AnsiString character = core::ansiFromUtf8("字");
    std::int64_t now = 0;
    std::size_t at = 0;
    for (auto _ : state) {
        log.record(now += 150, {at, 0, character, core::EditRoute::Key});
        log.record(now += 150, {at, 2, {}, core::EditRoute::Key});
        at = (at + 2) % 4096; // moves now and then, as corrections do
        if (log.cut()) // a benchmark runs far longer than a test: start a new log at the bound
            log.clear();
        benchmark::DoNotOptimize(log.bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

/**
 * The key listener's part of a keystroke on the window's thread: the device's raw press, the
 * window's key event and the raw release heard as the X connection brings them, then the key
 * event's stamp taken and the change paid, as the typing box does.
 */
void ListenToAKey(benchmark::State& state)
{
    constexpr std::uint8_t kXinput = 131;
    constexpr std::uint16_t kKeyboard = 6;
    const std::unique_ptr<ui::KeySources> sources =
        ui::KeySources::withDevices(kXinput, {{kKeyboard, core::KeyDevice::Keyboard}});
    xcb_input_raw_key_press_event_t press{};
    press.response_type = XCB_GE_GENERIC;
    press.extension = kXinput;
    press.event_type = XCB_INPUT_RAW_KEY_PRESS;
    press.sourceid = kKeyboard;
    press.detail = 38;
    xcb_input_raw_key_release_event_t release = press;
    release.event_type = XCB_INPUT_RAW_KEY_RELEASE;
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    key.detail = 38;
    for (auto _ : state) {
        ++key.time;
        sources->hear(&press);
        sources->hear(&key);
        sources->hear(&release);
        core::KeyLedger& ledger = sources->ledger();
        benchmark::DoNotOptimize(ledger.payForKey(ledger.takeStamp(key.time, key.detail)));
    }
    state.SetItemsProcessed(state.iterations());
}

/** Pasting 10 KB, then taking it back with one Backspace over the selected paste. */
void Paste10KB(benchmark::State& state)
{
    Window window(static_cast<std::size_t>(state.range(0)),
                  static_cast<std::size_t>(state.range(1)));
    QString paste = QString::fromStdString(core::utf8FromAnsi(sampleOf(10 * 1024)));
    paste.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* box = window.form->form().RichEdit2;
    for (auto _ : state) {
        const int at = box->textCursor().position();
        box->insertPlainText(paste);
        QTextCursor pasted = box->textCursor();
        pasted.setPosition(at, QTextCursor::KeepAnchor);
        box->setTextCursor(pasted);
        window.key(Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

/**
 * The same middle edit in a bare Qt box holding the same text: Qt's own part of the cost. The
 * typing box is a QPlainTextEdit; a QTextEdit lays out every paragraph after the change.
 */
template <typename Box> void BareBoxDeleteInTheMiddle(benchmark::State& state)
{
    Box box;
    box.resize(644, 170);
    box.show();
    QString typed = QString::fromStdString(
        core::utf8FromAnsi(sampleOf(static_cast<std::size_t>(state.range(1)))));
    typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setPlainText(typed);
    box.setFocus();
    QTextCursor middle = box.textCursor();
    middle.setPosition(box.document()->characterCount() / 2);
    box.setTextCursor(middle);
    QApplication::processEvents();
    const auto key = [&](Qt::Key k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(&box, &press);
    };
    for (auto _ : state) {
        key(Qt::Key_Delete);
        key(Qt::Key_X, QStringLiteral("x"));
        key(Qt::Key_Left);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

/**
 * One second of a running test with `typed` bytes typed, on the window's thread: the countdown,
 * the curve and the state handed to the journal, which writes it on its own thread.
 */
void TickOfRunningTest(benchmark::State& state)
{
    const auto folder = benchFolder("quarvel-tick-bench");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Text");
    const core::AnsiString sample = sampleOf(static_cast<std::size_t>(state.range(0)) * 2);
    std::ofstream(folder / "zvNote.txt") << "notice";
    std::ofstream(folder / "Text" / "Text0.txt", std::ios::binary) << sample;
    app::TypingServices services(folder.string() + "/");
    ui::TMainForm form(folder.string() + "/", services.forWindow());
    form.show();
    auto& f = form.form();
    f.Edit1->setText(QStringLiteral("考生"));
    f.MaskEdit1->setText(QStringLiteral("10"));
    form.Button1Click();
    form.Timer1->stop(); // the benchmark is the clock
    QString typed = QString::fromStdString(
        core::utf8FromAnsi(sample.substr(0, static_cast<std::size_t>(state.range(0)))));
    typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    f.RichEdit2->setPlainText(typed);
    QApplication::processEvents();
    auto& test = form.typingTest();
    for (auto _ : state) {
        test.RemainingSeconds = 600; // never reaches the finish
        form.Timer1Timer();
    }
}

void Lengths(benchmark::internal::Benchmark* b)
{
    for (long sample : {10L << 10, 100L << 10, 1L << 20})
        for (long typed : {0L, 10L << 10, 50L << 10, 100L << 10})
            b->Args({sample, typed});
    b->Args({1L << 20, 1L << 20}); // a whole megabyte typed
}

} // namespace

BENCHMARK(AppendAndDelete)->Apply(Lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendAndDeleteDuringATest)
    ->Args({100L << 10, 50L << 10})
    ->Args({1L << 20, 10L << 10})
    ->Args({1L << 20, 1L << 20})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendAndDeleteInARound)
    ->Args({100L << 10, 50L << 10, 0})
    ->Args({100L << 10, 50L << 10, 1})
    ->Args({1L << 20, 1L << 20, 0})
    ->Args({1L << 20, 1L << 20, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(DeleteInTheMiddle)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (long sample : {10L << 10, 100L << 10, 1L << 20})
            for (long typed : {0L, 10L << 10, 50L << 10, 100L << 10})
                b->Args({sample, typed, 0});
        b->Args({1L << 20, 1L << 20, 0});
        b->Args({100L << 10, 100L << 10, 1}); // during a test, the log kept
    })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KeepTheLog)->Unit(benchmark::kNanosecond);
BENCHMARK(ListenToAKey)->Unit(benchmark::kNanosecond);
BENCHMARK(Paste10KB)->Apply(Lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(TickOfRunningTest)->Arg(0)->Arg(50L << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareBoxDeleteInTheMiddle<QPlainTextEdit>)
    ->Args({0, 10L << 10})
    ->Args({0, 100L << 10})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BareBoxDeleteInTheMiddle<QTextEdit>)
    ->Args({0, 10L << 10})
    ->Args({0, 100L << 10})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    frame::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
