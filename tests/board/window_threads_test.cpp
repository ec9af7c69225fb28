// The board window's own work beside its thread: two PDF exports of the lines its model shows,
// on threads of their own as the window's pool runs them, while the window's thread asks the
// model for the cells and titles it paints. Qt's painting runs here, its event loop does not:
// the threads are handed their work and joined without it, so that ThreadSanitizer (tools/test)
// sees every handoff, Debian's Qt not being built for it.
#include "board/sources.h"
#include "board/window/board_model.h"
#include "board/window/pdf_export.h"
#include "board/work_progress.h"
#include "core/ansi_text.h"
#include "tests/support/temp_folder.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace quarvel;

namespace {

class BoardWindowWorkers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Painting a PDF needs the fonts a GUI application finds; no window is shown.
        static int argc = 1;
        static char name[] = "board_window_threads_tests";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        s_application = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_application.reset(); }

    BoardWindowWorkers()
    {
        std::string results = "[成绩记录]\r\n";
        for (int i = 0; i < 150; ++i)
            results += "打字员" + std::to_string(i) + "=" + std::to_string(i) + ";" +
                       std::to_string(i + 5) + ";1;10\r\n";
        m_folder.write("Note.ini", core::ansiFromUtf8(results));
        board::readSource(m_folder.path("Note.ini"), m_data);
        std::vector<std::size_t> order(m_data.rows.size());
        std::iota(order.rbegin(), order.rend(), std::size_t{0}); // shown last first
        m_model.setLines(m_data.rows, order);
    }

    /** Runs each piece of work on a thread of its own while this thread paints the model. */
    void runBesideTheWindow(const std::vector<std::function<void()>>& work)
    {
        std::latch start(static_cast<std::ptrdiff_t>(work.size() + 1));
        std::atomic<std::size_t> running = work.size();
        std::vector<std::thread> threads;
        for (const std::function<void()>& piece : work)
            threads.emplace_back([&, piece] {
                start.arrive_and_wait();
                piece();
                --running;
            });
        start.arrive_and_wait();
        do {
            for (int column = 0; column < m_model.columnCount(); ++column)
                m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole);
            for (int row = 0; row < m_model.rowCount(); ++row)
                for (int column = 0; column < m_model.columnCount(); ++column)
                    m_model.data(m_model.index(row, column), Qt::DisplayRole);
        } while (running > 0);
        for (std::thread& thread : threads)
            thread.join();
    }

    static std::string bytesOf(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    static std::unique_ptr<QGuiApplication> s_application;
    quarvel::testing::TempFolder m_folder;
    board::BoardData m_data;
    board::BoardModel m_model;
};

std::unique_ptr<QGuiApplication> BoardWindowWorkers::s_application;

TEST_F(BoardWindowWorkers, TwoPdfExportsOfTheShownLinesGoBesideTheWindowsPaint)
{
    const board::BoardLines lines = m_model.lines();
    const std::vector<int>& places = m_model.places();
    const std::string first = m_folder.path("first.pdf");
    const std::string second = m_folder.path("second.pdf");
    // The window paints before any export starts: the font system is set up on its thread
    // first, as it is here by an export of its own.
    board::writePdf(m_folder.path("alone.pdf"), QStringLiteral("成绩"), lines, places);
    board::WorkProgress progress;
    runBesideTheWindow({
        [&] { board::writePdf(first, QStringLiteral("成绩"), lines, places, &progress); },
        [&] { board::writePdf(second, QStringLiteral("成绩"), lines, places); },
    });
    for (const std::string& path : {first, second}) {
        const std::string pdf = bytesOf(path);
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << path;
        EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos)
            << path << " is whole";
    }
}

} // namespace
