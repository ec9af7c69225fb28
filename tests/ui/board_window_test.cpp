// The results board driven through its widgets: sources merged and dropped, the three views,
// filters, sorting by a column, charts, exports and their failures, and the main window's
// menu entry.
#include "board/board_table.h"
#include "board/line_shade.h"
#include "board/window/board_model.h"
#include "board/window/board_window.h"
#include "board/window/pdf_export.h"
#include "core/character_count.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "core/text_file.h"
#include "store/history_store.h"
#include "ui/Main/main_form.h"
#include "ui_main_form.h"
#include "window_fixture.h"

#include <QApplication>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLineSeries>
#include <QMap>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QValueAxis>

#include <cmath>
#include <random>

using namespace quarvel;

namespace {

core::FinishedTest historyTest(const std::string& id, const std::string& name, std::int64_t score,
                               const std::string& finished, int digit)
{
    core::FinishedTest t;
    t.id = id;
    t.name = name;
    t.startedUtc = t.finishedUtc = finished;
    t.minutes = 1;
    t.sampleDigit = digit;
    t.score = score;
    t.correctBytes = score + 10;
    t.speed = 50;
    t.accuracy = 0.9;
    t.typedEvery10s = {10, 20, 30, 40, 50, 60};
    return t;
}

/**
 * A test of the sample typed one character at a time, `every` ms apart, with the figures its
 * log gives: what the typing program writes to its history.
 */
core::FinishedTest loggedTest(const std::string& id, const std::string& name,
                              const std::string& sampleFile, std::int64_t every)
{
    const core::AnsiString sample = core::textFromFileBytes(sampleFile).text;
    core::KeystrokeLog log;
    core::AnsiString typed;
    std::int64_t at = 0;
    // A person's intervals are log-normal about `every`; a machine's, below 150 ms, even. Each
    // test its own draw: two tests with one log are a copy, which the board flags.
    std::seed_seq seed(id.begin(), id.end());
    std::mt19937 random(seed);
    std::lognormal_distribution<double> person(std::log(static_cast<double>(every)), 0.5);
    while (typed.size() < sample.size()) {
        const core::AnsiString after =
            typed + sample.substr(typed.size(), core::ansiCharLength(sample, typed.size()));
        at += every < 150 ? every : static_cast<std::int64_t>(person(random));
        log.record(at, core::changeBetween(typed, after));
        typed = after;
    }
    core::FinishedTest t;
    t.id = id;
    t.name = name;
    t.startedUtc = "2026-12-16T09:00:00.000Z";
    t.finishedUtc = "2026-12-16T09:10:00.000Z";
    t.minutes = 10;
    t.sampleDigit = 3;
    t.sampleSha256 = core::sha256Hex(sampleFile);
    const core::Score score = core::scoreTyping(sample, typed);
    t.score = score.points();
    t.correctBytes = score.correct;
    t.wrongBytes = score.wrong;
    t.typedBytes = score.typed;
    const core::CharacterCount characters = core::countCharacters(sample, typed);
    t.speed = static_cast<double>(characters.correct) / t.minutes;
    t.accuracy = characters.typed > 0 ? static_cast<double>(characters.correct) /
                                            static_cast<double>(characters.typed)
                                      : 0;
    t.keystrokeLog = log.bytes();
    t.typedEvery10s = {10, 20, 30};
    return t;
}

QStringList column(const board::BoardModel& model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.data(model.index(row, column)).toString();
    return cells;
}

QDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

class BoardWindowTest : public QObject
{
    Q_OBJECT

private:
    testing::ProgramFolder pc1;
    testing::ProgramFolder pc2;

private slots:
    void initTestCase()
    {
        pc1.writeAnsi("Note.ini",
                      QStringLiteral("[成绩记录]\r\n张三=100;110;2;1\r\n手写的一行\r\n"));
        store::HistoryStore history(pc2.path("History.db"));
        history.append(historyTest("a", "李四", 300, "2026-12-15T09:00:00.000Z", 1));
        history.append(historyTest("b", "李四", 200, "2026-12-16T09:00:00.000Z", 2));
        history.append(historyTest("c", "张三", 150, "2026-12-16T10:00:00.000Z", 1));
    }

    void init() { testing::presenter().clear(); }
    void cleanup()
    {
        if (QDialog* dialog = openDialog())
            dialog->close();
    }

    void mergesRanksAndFlags()
    {
        board::BoardWindow window;
        window.addSources({pc1.path("Note.ini"), pc2.path("History.db")});
        window.waitForReading();
        // Latest per name and source: 李四's 200 (not 300), 张三 twice, flagged.
        QCOMPARE(column(window.model(), 1), (QStringList{"李四", "张三", "张三"}));
        QCOMPARE(column(window.model(), 2), (QStringList{"200", "150", "100"}));
        QVERIFY(column(window.model(), 11)[1].contains(QStringLiteral("多个来源")));
        QVERIFY(window.notes().contains(QStringLiteral("第 3 行不是成绩记录: 手写的一行")));

        window.viewChoice().setCurrentIndex(1); // best
        QCOMPARE(column(window.model(), 2), (QStringList{"300", "150", "100"}));
        window.viewChoice().setCurrentIndex(2); // every test
        QCOMPARE(window.model().rowCount(), 4);
    }

    void everyColumnThatExplainsALineIsOnScreenAtTheDefaultSize()
    {
        board::BoardWindow window;
        window.addSources({pc1.path("Note.ini"), pc2.path("History.db")});
        window.waitForReading();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView& table = window.table();
        // 备注 begins on screen; 核对 and 标记 follow it, a scroll away.
        const int last = board::kRemarkColumn;
        QCOMPARE(window.model().columnCount(), board::kBoardColumns);
        QCOMPARE(window.model().headerData(last, Qt::Horizontal).toString(),
                 QStringLiteral("备注"));
        QVERIFY2(table.columnViewportPosition(last) + 60 <= table.viewport()->width(),
                 "备注 begins off screen");
        // On a school PC's screen (1366 x 768) 核对 and 标记 show whole titles and a start of
        // their texts without a scroll.
        QVERIFY2(window.width() <= window.screen()->availableGeometry().width(),
                 "wider than the screen");
        QVERIFY2(table.columnViewportPosition(board::kVerdictColumn) +
                         table.columnWidth(board::kVerdictColumn) <=
                     table.viewport()->width(),
                 "核对 is cut");
        QVERIFY2(table.columnViewportPosition(board::kFlagsColumn) + 100 <=
                     table.viewport()->width(),
                 "标记 begins off screen");
        // The source as its PC's folder and file, the whole path in the tooltip.
        const QModelIndex source = window.model().index(0, 10);
        QCOMPARE(window.model().data(source).toString(),
                 QFileInfo(QString::fromStdString(pc2.path(""))).dir().dirName() +
                     QStringLiteral("/History.db"));
        QCOMPARE(window.model().data(source, Qt::ToolTipRole).toString(),
                 QString::fromStdString(pc2.path("History.db")));
    }

    void aLineNotVerifiedAndCleanIsColouredAndSaysWhy()
    {
        // One PC of each kind of line: verified and clean, raised in the history, typed by a
        // machine at an even delay, a Note.ini line the history lacks, look-alike names.
        testing::ProgramFolder pc;
        std::string sampleFile = core::ansiFromUtf8("打字是一门手艺，和写字一样。\n");
        for (int n = 0; n < 8; ++n)
            sampleFile +=
                core::ansiFromUtf8("日复一日，字字分明，靠的是练习。") + std::string(30, 'a');
        pc.writeBytes("Text/Text3.txt", QByteArray::fromStdString(sampleFile));
        {
            store::HistoryStore history(pc.path("History.db"));
            history.append(loggedTest("clean", "李四", sampleFile, 400));
            core::FinishedTest raised = loggedTest("raised", "王五", sampleFile, 400);
            raised.score += 1500;
            history.append(raised);
            history.append(loggedTest("robot", "机器", sampleFile, 120));
            history.append(loggedTest("shen", "沈杰", sampleFile, 400));
            history.append(loggedTest("alike", "\u202E三张", sampleFile, 400));
        }
        pc.writeAnsi("Note.ini", QStringLiteral("[成绩记录]\r\n沈杰=2000;2000;0;10\r\n"));
        testing::ProgramFolder other;
        other.writeAnsi("Note.ini", QStringLiteral("[成绩记录]\r\n张三=100;110;2;1\r\n"));
        board::BoardWindow window;
        window.addSources({pc.path("Note.ini"), pc.path("History.db"), other.path("Note.ini")});
        window.waitForReading();
        const board::BoardModel& model = window.model();
        QMap<QString, QString> verdictOf;
        QMap<QString, QString> flagsOf;
        QMap<QString, QColor> colourOf;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString name = model.data(model.index(r, board::kNameColumn)).toString() +
                                 QLatin1Char('@') +
                                 model.data(model.index(r, board::kScoreColumn)).toString();
            verdictOf[name] = model.data(model.index(r, board::kVerdictColumn)).toString();
            flagsOf[name] = model.data(model.index(r, board::kFlagsColumn)).toString() +
                            model.data(model.index(r, board::kRemarkColumn)).toString();
            const QVariant brush =
                model.data(model.index(r, board::kFlagsColumn), Qt::BackgroundRole);
            colourOf[name] = brush.isNull() ? QColor(Qt::white) : brush.value<QBrush>().color();
        }
        const auto shade = [](board::LineShade s) {
            const auto c = board::colourOf(s);
            return c ? QColor(c->red, c->green, c->blue) : QColor(Qt::white);
        };
        const auto nameAt = [&](const QString& prefix) {
            for (const QString& name : verdictOf.keys())
                if (name.startsWith(prefix))
                    return name;
            return QString();
        };
        const struct
        {
            const char* name;
            const char* verdict;
            const char* says;
            board::LineShade shade;
        } expected[] = {
            {"李四@", "已核对", "", board::LineShade::Clean},
            {"王五@", "与记录不符: 得分", "", board::LineShade::Mismatch},
            {"机器@", "已核对", "按键间隔过于均匀", board::LineShade::Flagged},
            {"沈杰@2000", "无法核对", "成绩文件中的这一行在历史记录中没有",
             board::LineShade::Flagged},
            {"<U+202E>三张@", "已核对", "重名: 与另一姓名看起来相同", board::LineShade::Flagged},
            {"张三@100", "无法核对", "重名: 与另一姓名看起来相同", board::LineShade::Flagged},
        };
        for (const auto& line : expected) {
            const QString name = nameAt(QString::fromUtf8(line.name));
            QVERIFY2(!name.isEmpty(), line.name);
            QVERIFY2(verdictOf[name].startsWith(QString::fromUtf8(line.verdict)),
                     qPrintable(name + QLatin1Char(' ') + verdictOf[name]));
            QVERIFY2(flagsOf[name].contains(QString::fromUtf8(line.says)),
                     qPrintable(name + QLatin1Char(' ') + flagsOf[name]));
            QVERIFY2(colourOf[name] == shade(line.shade), qPrintable(name));
        }
        // 沈杰's hand-made line comes after his checked one, whatever its score.
        QStringList names = column(model, board::kNameColumn);
        QVERIFY(names.indexOf(QStringLiteral("沈杰")) < names.lastIndexOf(QStringLiteral("沈杰")));
        QCOMPARE(column(model, board::kScoreColumn)[names.lastIndexOf(QStringLiteral("沈杰"))],
                 QStringLiteral("2000"));

        // Seen as the organiser sees it: every column on screen, the lines coloured.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView& table = window.table();
        QVERIFY2(table.columnViewportPosition(board::kFlagsColumn) + 100 <=
                     table.viewport()->width(),
                 "标记 begins off screen");
        QVERIFY(window.grab().save(QStringLiteral("board-window-colours.png")));

        // The exports: the whole texts, coloured as on the screen; kept beside the screenshot.
        QDir out(QStringLiteral("flagged-exports"));
        QVERIFY(out.removeRecursively() && QDir().mkpath(out.path()));
        for (const char* file : {"flagged.csv", "flagged.xlsx", "flagged.pdf"})
            QVERIFY(window.exportTo(out.filePath(QString::fromLatin1(file))));
        const QString python =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {"/usr/bin"});
        if (python.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Debian's python3 or pdftotext missing: the exports are not read back");
        QProcess readback;
        readback.start(python, {QStringLiteral(QUARVEL_FLAGGED_READBACK), out.path()});
        QVERIFY(readback.waitForFinished(60000));
        QVERIFY2(readback.exitCode() == 0, readback.readAllStandardError().constData());
    }

    void filtersAndTheirBadInput()
    {
        board::BoardWindow window;
        window.addSources({pc1.path("Note.ini"), pc2.path("History.db")});
        window.waitForReading();
        window.viewChoice().setCurrentIndex(2);
        window.fromDate().setText(QStringLiteral("2026-12-16"));
        // Typing waits for no pass over the lines: the board follows once the typing pauses.
        QCOMPARE(window.model().rowCount(), 4);
        QTRY_COMPARE(window.model().rowCount(), 2);
        // The results file's line has no date: left out, and the notes say so.
        QVERIFY2(window.notes().contains(QStringLiteral("没有日期的 1 行未显示")),
                 qPrintable(window.notes()));
        window.sampleChoice().setCurrentIndex(2); // 范文 1
        QCOMPARE(column(window.model(), 1), QStringList{"张三"});
        window.sampleChoice().setCurrentIndex(0);
        window.nameFilter().setText(QStringLiteral("李"));
        QTRY_COMPARE(column(window.model(), 1), QStringList{"李四"});
        window.toDate().setText(QStringLiteral("16.12.2026"));
        QTRY_VERIFY(window.notes().contains(QStringLiteral("日期\"16.12.2026\"无效")));
        QCOMPARE(window.model().rowCount(), 1); // the bad date is ignored, not guessed
    }

    void sortingByAColumnKeepsThePlaces()
    {
        board::BoardWindow window;
        window.addSources({pc2.path("History.db")});
        window.waitForReading();
        window.viewChoice().setCurrentIndex(2);
        QCOMPARE(column(window.model(), 2), (QStringList{"300", "200", "150"}));
        window.table().sortByColumn(9, Qt::AscendingOrder); // by finish
        QCOMPARE(column(window.model(), 2), (QStringList{"300", "200", "150"}));
        window.table().selectRow(0);                        // 李四's 300
        window.table().sortByColumn(2, Qt::AscendingOrder); // by score, lowest first
        QCOMPARE(column(window.model(), 2), (QStringList{"150", "200", "300"}));
        QCOMPARE(column(window.model(), 0), (QStringList{"3", "2", "1"}));
        // The selection follows its test, so that a chart opened now is of that test.
        const QModelIndexList selected = window.table().selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), 2);
        QCOMPARE(window.table().currentIndex().row(), 2);
    }

    void chartsOfATestAndOfATypist()
    {
        board::BoardWindow window;
        window.addSources({pc1.path("Note.ini"), pc2.path("History.db")});
        window.waitForReading();
        window.show();
        window.table().selectRow(2); // 张三 of the results file: no curve
        window.showTestChart();
        QCOMPARE(testing::presenter().messages.size(), 1);
        QVERIFY(!openDialog());
        window.table().selectRow(0);
        window.showTestChart();
        QDialog* chart = openDialog();
        QVERIFY(chart);
        QVERIFY(chart->findChild<QChartView*>());
        chart->close();
        window.showTypistChart();
        QVERIFY(openDialog() && openDialog()->findChild<QChartView*>());
    }

    void aTypistsChartKeepsToThePcOfTheLineAndTicksAtWholeTests()
    {
        // 李四 typed twice on pc2 and once on another PC: two lines of the table, two charts.
        testing::ProgramFolder other;
        store::HistoryStore(other.path("History.db"))
            .append(historyTest("o", "李四", 50, "2026-12-16T11:00:00.000Z", 1));
        board::BoardWindow window;
        window.addSources({pc2.path("History.db"), other.path("History.db")});
        window.waitForReading();
        window.show();
        window.table().selectRow(0); // 李四's 200 on pc2
        QCOMPARE(column(window.model(), 2).first(), QStringLiteral("200"));
        window.showTypistChart();
        QDialog* dialog = openDialog();
        QVERIFY(dialog);
        QChart* chart = dialog->findChild<QChartView*>()->chart();
        const auto* speed = qobject_cast<QLineSeries*>(chart->series().first());
        QVERIFY(speed);
        QCOMPARE(speed->count(), 2);
        const auto* tests = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).first());
        QVERIFY(tests);
        QCOMPARE(tests->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(tests->tickInterval(), 1.0);
        QCOMPARE(tests->tickAnchor(), 1.0);
    }

    void exportsAndAnExportThatFails()
    {
        board::BoardWindow window;
        window.addSources({pc2.path("History.db")});
        window.waitForReading();
        for (const char* name : {"out.csv", "out.xlsx", "out.pdf"}) {
            QVERIFY2(window.exportTo(QString::fromStdString(pc1.path(name))), name);
            QVERIFY(QFileInfo(QString::fromStdString(pc1.path(name))).size() > 100);
        }
        QVERIFY(pc1.read("out.csv").startsWith("\xEF\xBB\xBF"));
        QVERIFY(!window.exportTo(QString::fromStdString(pc1.path("no/folder/out.csv"))));
        QVERIFY(!window.exportTo(QString::fromStdString(pc1.path("out.txt"))));
        QCOMPARE(testing::presenter().messages.size(), 2);
        QVERIFY(testing::presenter().messages[0].contains(QStringLiteral("无法写入导出文件")));
    }

    void aStoppedPdfLeavesNoFile()
    {
        testing::ProgramFolder pc;
        std::vector<board::BoardRow> rows(300);
        const std::vector<int> places = board::places(rows);
        board::WorkProgress stopped;
        stopped.stop = true;
        QVERIFY_THROWS_EXCEPTION(
            board::WorkStopped,
            board::writePdf(pc.path("out.pdf"), QStringLiteral("t"), rows, places, &stopped));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(pc.path("out.pdf"))));
        QVERIFY(QDir(QString::fromStdString(pc.folder()))
                    .entryList({QStringLiteral(".export-*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
    }

    void aFileNameTypedWithoutAnExtensionTakesTheChosenTypes()
    {
        const struct
        {
            const char* typed;
            const char* type;
            const char* path;
        } cases[] = {
            {"/tmp/final", "Excel (*.xlsx)", "/tmp/final.xlsx"},
            {"/tmp/final", "PDF (*.pdf)", "/tmp/final.pdf"},
            {"/tmp/final", "CSV GBK (*.csv)", "/tmp/final.csv"},
            {"/tmp/final.xlsx", "PDF (*.pdf)", "/tmp/final.xlsx"}, // what is typed is meant
        };
        for (const auto& c : cases)
            QCOMPARE(board::BoardWindow::exportPathFor(QString::fromUtf8(c.typed),
                                                       QString::fromUtf8(c.type)),
                     QString::fromUtf8(c.path));
    }

    void printsEveryPageWithItsTitlesOrSaysWhyNot()
    {
        testing::ProgramFolder pc;
        {
            store::HistoryStore history(pc.path("History.db"));
            for (int i = 0; i < 120; ++i)
                history.append(historyTest("p" + std::to_string(i), "考生" + std::to_string(i), i,
                                           "2026-12-16T09:00:00.000Z", 1));
        }
        board::BoardWindow window;
        window.viewChoice().setCurrentIndex(2);
        window.addSources({pc.path("History.db")});
        window.waitForReading();
        window.contestTitle().setText(QStringLiteral("打字比赛 2026-12-16"));

        // What the print dialog's printer is when "print to file" is chosen, read back by
        // poppler, which did not write it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pc.path("printed.pdf")));
        QVERIFY(window.printTo(printer));
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"),
                        {QString::fromStdString(pc.path("printed.pdf")), QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput())
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 2, "120 lines fill more than one page");
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY(pages[p].contains(QStringLiteral("打字比赛 2026-12-16")));
            QVERIFY2(pages[p].contains(QStringLiteral("名次")), qPrintable(pages[p].left(400)));
            QVERIFY(pages[p].contains(
                QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(pages.size())));
        }
        QVERIFY(pages.first().contains(QStringLiteral("考生119")));
        QVERIFY(pages.last().contains(QStringLiteral("考生0")));
        QVERIFY(testing::presenter().messages.isEmpty());

        QPrinter nowhere(QPrinter::HighResolution);
        nowhere.setOutputFormat(QPrinter::PdfFormat);
        nowhere.setOutputFileName(QString::fromStdString(pc.path("no/folder/printed.pdf")));
        QVERIFY(!window.printTo(nowhere));
        QCOMPARE(testing::presenter().messages, QStringList{QStringLiteral("无法打印")});
    }

    void droppedFilesBecomeSources()
    {
        board::BoardWindow window;
        window.show();
        // A PC's folder, dropped as an organiser drops it: its results files are read.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(pc2.folder()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        window.waitForReading();
        QCOMPARE(window.model().rowCount(), 2);
    }

    void readingRunsBesideTheWindowAndCanBeCancelled()
    {
        board::BoardWindow window;
        window.addSources({pc1.path("Note.ini"), pc2.path("History.db")});
        QVERIFY(window.isReading()); // the window's thread is back at once
        window.cancelReading();
        QVERIFY(!window.isReading());
        QCOMPARE(window.model().rowCount(), 0);
        QVERIFY(window.notes().contains(QStringLiteral("已取消读取")));
        // Read again, to the end: the result comes to the window by its event loop too.
        window.reload();
        QTRY_VERIFY(!window.isReading());
        QCOMPARE(window.model().rowCount(), 3);
        QVERIFY(!window.notes().contains(QStringLiteral("已取消读取")));
    }

    void everyLineShowsItsVerdictAndASamplesFolderIsSaid()
    {
        board::BoardWindow window;
        window.viewChoice().setCurrentIndex(2); // every test
        window.addSources({pc1.path("Note.ini"), pc2.path("History.db")});
        window.waitForReading();
        QCOMPARE(window.model().headerData(board::kVerdictColumn, Qt::Horizontal).toString(),
                 QStringLiteral("核对"));
        QCOMPARE(window.model().headerData(board::kFlagsColumn, Qt::Horizontal).toString(),
                 QStringLiteral("标记"));
        // Neither a results file's line nor a history row without a log is ever 已核对.
        const QStringList verdicts = column(window.model(), board::kVerdictColumn);
        QCOMPARE(verdicts.size(), 4);
        for (const QString& verdict : verdicts)
            QVERIFY2(verdict.startsWith(QStringLiteral("无法核对: ")), qPrintable(verdict));
        QVERIFY(verdicts.contains(QStringLiteral("无法核对: 成绩文件 (Note.ini) 没有按键记录")));
        // Beside the filters: only the lines the logs prove, none of these.
        QCOMPARE(window.verifiedOnlyChoice().text(), QStringLiteral("只看已核对"));
        window.verifiedOnlyChoice().setChecked(true);
        QCOMPARE(window.model().rowCount(), 0);
        window.verifiedOnlyChoice().setChecked(false);
        QCOMPARE(window.model().rowCount(), 4);

        // The window's way to name a samples folder, as --samples does.
        bool hasButton = false;
        for (const QPushButton* button : window.findChildren<QPushButton*>())
            hasButton = hasButton || button->text() == QStringLiteral("范文文件夹...");
        QVERIFY(hasButton);
        testing::ProgramFolder samples;
        samples.writeBytes("比赛范文.txt", QByteArray("abc"));
        window.setSamplesFolder(samples.path(""));
        window.waitForReading();
        QVERIFY2(window.notes().contains(QStringLiteral("篇范文, 用来核对成绩")),
                 qPrintable(window.notes()));
        QCOMPARE(window.model().rowCount(), 4);
    }

    void theMainWindowStartsTheBoardOrSaysWhyNot()
    {
        // A program folder without quarvel-board: the entry says so, nothing else happens.
        testing::FixedClock clock;
        testing::MainForm form(pc1.folder(), &clock);
        form.form().N8->trigger();
        QCOMPARE(testing::presenter().messages.size(), 1);
        QVERIFY(testing::presenter().messages[0].startsWith(QStringLiteral("无法启动成绩榜")));
    }
};

} // namespace

QUARVEL_WINDOW_TEST_MAIN(BoardWindowTest)
#include "board_window_test.moc"
