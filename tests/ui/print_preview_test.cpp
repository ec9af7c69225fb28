// The board's print preview: the table's pages shown as they will be printed, before printing.
#include "board/window/print_preview.h"
#include "board/window/table_pages.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>

using namespace quarvel;

class PrintPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void showsEveryPageOfTheTableBeforeItIsPrinted()
    {
        // Enough lines for more than one landscape page.
        std::vector<board::BoardRow> lines(120);
        std::vector<int> places;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i].name = "考生" + std::to_string(i);
            lines[i].minutes = 10;
            places.push_back(static_cast<int>(i + 1));
        }
        bool landscape = false;
        int paints = 0;
        const auto preview = board::printPreview(nullptr, [&](QPrinter& printer) {
            ++paints;
            QVERIFY(board::paintTablePages(printer, QStringLiteral("冬季赛"), lines, places));
            landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        });
        preview->show();
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        QVERIFY(pages);
        QTRY_VERIFY(paints > 0);
        QVERIFY(landscape); // as the board prints
        QTRY_VERIFY(pages->pageCount() > 1);
        QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览"));
    }
};

QTEST_MAIN(PrintPreviewTest)
#include "print_preview_test.moc"
