// Start-up to the window shown, and peak memory through one test with the largest sample.
//   startup_harness <program folder> [sample file]
// Without a sample file the largest of the folder's own samples is used. Prints one line of
// figures; the process is fresh each run, so start-up includes the toolkit's own.
#include "app/typing_services.h"
#include "frame/application.h"
#include "ui/Main/main_form.h"
#include "ui_main_form.h"

#include <QKeyEvent>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

using namespace quarvel;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_harness <program folder> [sample file]\n");
        return 2;
    }
    // A scratch copy of the program folder: the harness's test never finishes, and its results
    // and history stay out of the real folder (a test left running would be offered next time).
    const fs::path original = fs::absolute(argv[1]);
    const fs::path folder = fs::temp_directory_path() / "quarvel-startup-harness";
    fs::remove_all(folder);
    fs::create_directories(folder / "Text");
    fs::copy_file(original / "zvNote.txt", folder / "zvNote.txt");
    int sample = 0;
    if (argc > 2) {
        fs::copy_file(argv[2], folder / "Text" / "Text0.txt");
    } else {
        fs::copy(original / "Text", folder / "Text", fs::copy_options::recursive);
        std::uintmax_t largest = 0;
        for (int n = 0; n < 10; ++n) {
            const fs::path file = folder / "Text" / ("Text" + std::to_string(n) + ".txt");
            if (fs::exists(file) && fs::file_size(file) > largest) {
                largest = fs::file_size(file);
                sample = n;
            }
        }
    }

    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    frame::TApplication application(argc, argv);
    const double applicationMs = since();
    // The window with its services, as the program's start-up builds them.
    app::TypingServices services(folder.string() + "/");
    ui::TMainForm form(folder.string() + "/", services.forWindow());
    const double formMs = since();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    const double startupMs = since();

    // One test: the sample loaded, a thousand keystrokes typed and scored.
    auto& f = form.form();
    f.Edit1->setText(QStringLiteral("bench"));
    f.MaskEdit3->setText(QString::number(sample));
    f.Button1->click();
    for (int i = 0; i < 1000; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(f.RichEdit2, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(f.RichEdit2, &release);
    }
    QApplication::processEvents();

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "startup_ms=%.1f (application %.1f, form %.1f) peak_rss_mb=%.1f sample=%s typed=%s\n",
        startupMs, applicationMs, formMs, usage.ru_maxrss / 1024.0,
        argc > 2 ? argv[2] : ("Text" + std::to_string(sample) + ".txt").c_str(),
        f.srzs->text().toUtf8().constData());
    return 0;
}
