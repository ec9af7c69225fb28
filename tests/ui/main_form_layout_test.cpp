// The main window's layout: its elements by name, their starting values, tab order and resizing.
#include "ui/Main/main_form.h"
#include "ui/Main/rich_edit.h"
#include "ui/Main/up_down.h"
#include "ui_main_form.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

using namespace quarvel;

// Checks a freshly shown main window against fixed expectations: element texts, menu entries,
// arrow ranges, label positions, tab order, and how heights are shared out on resizing and
// dragging. QtTest calls init before each test function and each data row and cleanup after it, so
// every case gets its own window and may resize it or move focus freely. The folder and the clock
// belong to the test object and are shared by all those windows. Functions ending in _data fill
// the table that the function of the same name reads back with QFETCH. Pixel numbers are literal,
// so a change in the design has to be repeated here.
class MainFormLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning a new window would destroy a previous one, but cleanup has normally emptied
        // the pointer by then. The window gets the address of the clock, so the clock must outlive
        // it.
        form = std::make_unique<testing::MainForm>(folder.folder(), &clock);
        form->show();
        // Sizes and positions are final only once the window is laid out and on screen. If the
        // wait fails, QtTest skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void elementsStartAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("nominal: name box empty") << "Edit1"
                                                 << "";
        QTest::newRow("nominal: sample number") << "MaskEdit3"
                                                << "0";
        QTest::newRow("nominal: font size") << "MaskEdit2"
                                            << "12";
        QTest::newRow("nominal: minutes") << "MaskEdit1"
                                          << "10";
        QTest::newRow("nominal: typed") << "srzs"
                                        << "0";
        QTest::newRow("nominal: correct") << "jczs"
                                          << "0";
        QTest::newRow("nominal: wrong") << "cwzs"
                                        << "0";
        QTest::newRow("nominal: score") << "szdf"
                                        << "0";
        // Agrees with the minutes row above: 10 minutes * 60 = 600 seconds. The time left starts
        // at the same value because the timer is not yet running, so changing the default minutes
        // means changing three rows.
        QTest::newRow("nominal: set time") << "SetTime"
                                           << "600";
        QTest::newRow("nominal: time left") << "UsedTime"
                                            << "600";
        QTest::newRow("nominal: start button") << "Button1"
                                               << "开始";
        QTest::newRow("nominal: random box") << "CheckBox1"
                                             << "随机范文:";
        QTest::newRow("nominal: name label") << "Label10"
                                             << "请输入姓名:";
        QTest::newRow("nominal: minutes label") << "Label8"
                                                << "(分钟)";
    }
    void elementsStartAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // Looks the element up by object name, so renaming a widget in the form breaks its row.
        // The null check prints the name that was not found.
        QWidget* widget = form->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        // QWidget has no text(), so the element is cast to each kind that does. QAbstractButton
        // covers both the push button and the check box.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->text(), text);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), text);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), text);
        else
            QFAIL("unexpected kind of element");
    }

    void windowMenuAndBoxes()
    {
        auto& f = form->form();
        QCOMPARE(form->windowTitle(), QStringLiteral("Quarvel打字测试软件"));
        QCOMPARE(form->width(), 644);
        QVERIFY(!f.CheckBox1->isChecked());
        QCOMPARE(f.Button1->toolTip(), QStringLiteral("开始比赛"));
        QCOMPARE(f.RichEdit1->toolTip(), QStringLiteral("范文框"));
        QCOMPARE(f.RichEdit2->toolTip(), QStringLiteral("打字框"));
        QVERIFY(f.RichEdit1->isReadOnly());
        QVERIFY(!f.RichEdit2->isReadOnly());
        // The same 12 that MaskEdit2 shows at the start; the two have to change together.
        QCOMPARE(f.RichEdit1->font().pointSize(), 12);
        QCOMPARE(f.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(f.RichEdit1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(f.RichEdit1->contextMenuPolicy(), Qt::PreventContextMenu);
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->Timer1->interval(), 1000);
        QCOMPARE(form->Timer1->timerType(), Qt::PreciseTimer);
        QCOMPARE(f.N1->title(), QStringLiteral("测试"));
        const QList<QAction*> entries = f.N1->actions();
        // actions() counts the separator too, hence four entries for three commands. A failed
        // comparison leaves the function, so the indexing below cannot run past the end.
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0]->text(), QStringLiteral("开始测试"));
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(entries[1]->objectName(), QStringLiteral("N4"));
        QCOMPARE(entries[2]->text(), QStringLiteral("成绩榜"));
        QCOMPARE(entries[3]->text(), QStringLiteral("退出测试"));
        const QList<QAction*> top = f.MainMenu1->actions();
        QCOMPARE(top.size(), 3);
        QCOMPARE(top[1]->text(), QStringLiteral("Quarvel官方网站"));
        QCOMPARE(top[2]->text(), QStringLiteral("关于"));
        // An icon that failed to load gives an empty pixmap, and QIcon does not enlarge a smaller
        // image, so this size needs a real picture of at least 32 pixels.
        QCOMPARE(form->windowIcon().pixmap(32, 32).size(), QSize(32, 32)); // drawn, not only named
    }

    void arrowsHaveTheirRanges()
    {
        auto& f = form->form();
        const struct
        {
            ui::TUpDown* arrows;
            QLineEdit* buddy;
            int max, position;
        } cases[] = {{f.UpDown1, f.MaskEdit1, 100, 10},
                     {f.UpDown2, f.MaskEdit2, 100, 12},
                     {f.UpDown3, f.MaskEdit3, 9, 0}};
        for (const auto& c : cases) {
            QCOMPARE(c.arrows->buddy(), c.buddy);
            QCOMPARE(c.arrows->min(), 0);
            QCOMPARE(c.arrows->max(), c.max);
            QCOMPARE(c.arrows->position(), c.position);
            // QRect::right() is left + width - 1, the last column inside the box, so one more is
            // the first column beyond it: the arrows touch their box with no gap or overlap.
            QCOMPARE(c.arrows->geometry().left(), c.buddy->geometry().right() + 1);
        }
    }

    void countersSitOnTwoRows()
    {
        auto& f = form->form();
        // Each row is compared with one label as its reference, srzs above and szdf below. The few
        // pixels of tolerance allow for elements of differing heights on one row.
        for (QWidget* w : std::initializer_list<QWidget*>{f.jczs, f.SetTime, f.MaskEdit2})
            QVERIFY(std::abs(w->y() - f.srzs->y()) <= 3);
        for (QWidget* w : std::initializer_list<QWidget*>{f.cwzs, f.UsedTime, f.MaskEdit1})
            QVERIFY(std::abs(w->y() - f.szdf->y()) <= 5);
        QVERIFY(f.szdf->y() > f.srzs->y() + 15);
        // Red, in the window's font as every other label.
        for (QLabel* label : {f.srzs, f.jczs, f.cwzs, f.szdf, f.SetTime, f.UsedTime}) {
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
            // QFontInfo reports the font really used after matching, whereas QFont would only
            // repeat what was requested.
            QCOMPARE(QFontInfo(label->font()).family(), QFontInfo(f.Label1->font()).family());
            QCOMPARE(QFontInfo(label->font()).pixelSize(), 13);
        }
        QCOMPARE(f.srzs->palette().color(QPalette::Window), QColor(0xC8, 0xC8, 0xC8));
        QCOMPARE(f.jczs->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(QFontInfo(f.N1->font()).pixelSize(), 13); // the drop-down menu too
    }

    void tabOrderFollowsTheDesign()
    {
        auto& f = form->form();
        form->activateWindow();
        // Without an active window there is no focus widget, and the key clicks below would have
        // no target.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const QList<QWidget*> order{f.Edit1,     f.Button1,   f.CheckBox1, f.MaskEdit3,
                                    f.UpDown3,   f.RichEdit1, f.MaskEdit2, f.UpDown2,
                                    f.MaskEdit1, f.UpDown1,   f.RichEdit2};
        f.Edit1->setFocus();
        QCOMPARE(QApplication::focusWidget(), f.Edit1);
        // Starts at 1 because Edit1 already has the focus. Ten Tabs visit the other ten elements,
        // and the last one only arrives at RichEdit2, so no Tab is ever typed into the editable
        // box.
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Comparing names rather than pointers makes a failure say which element took the
            // focus.
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i]->objectName());
        }
    }

    void resizingGivesHeightToTheTypingBox()
    {
        auto& f = form->form();
        QCOMPARE(f.Panel1->height(), 36);
        QCOMPARE(f.RichEdit1->height(), 181);
        QCOMPARE(f.Splitter1->handleWidth(), 3);
        QCOMPARE(f.RichEdit2->height(), 170);
        QCOMPARE(f.Panel2->height(), 48);
        // Growing and shrinking are both tried: 170 + 100 = 270, then 170 - 80 = 90. Each pass
        // undoes its own resize, so both start from the designed size.
        for (int delta : {100, -80}) {
            form->resize(form->width() + 50, form->height() + delta);
            // The new layout may arrive through later events, so this waits for it; once it holds,
            // the other heights can be compared at once.
            QTRY_COMPARE(f.RichEdit2->height(), 170 + delta);
            QCOMPARE(f.Panel1->height(), 36);
            QCOMPARE(f.RichEdit1->height(), 181);
            QCOMPARE(f.Panel2->height(), 48);
            QCOMPARE(f.RichEdit1->width(), form->width());
            form->resize(form->width() - 50, form->height() - delta);
        }
        // A very short window shrinks the typing box alone.
        form->resize(form->width(), form->height() - 150);
        // 170 - 150 = 20, which is under the thirty pixels at which a drag snaps a box shut.
        // Resizing the window must not snap it.
        QTRY_COMPARE(f.RichEdit2->height(), 20);
        QCOMPARE(f.RichEdit1->height(), 181);
    }

    void splitterSnapsABoxShutBelowThirtyPixels_data()
    {
        QTest::addColumn<int>("dragTo"); // where the handle is dropped, from the splitter's top
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("typing");
        // The two boxes share 181 + 170 = 351 pixels, the handle's 3 not counted, so sample and
        // typing add up to 351 in each row. Here 351 - 100 = 251.
        QTest::newRow("nominal: a drag resizes") << 100 << 100 << 251;
        QTest::newRow("nominal: thirty pixels stay") << 30 << 30 << 321;
        QTest::newRow("nominal: below thirty snaps the sample box shut") << 20 << 0 << 351;
        // Dropping at 331 would leave the typing box 351 - 331 = 20 pixels, so it closes and the
        // sample box takes all 351.
        QTest::newRow("nominal: the typing box snaps shut too") << 181 + 170 - 20 << 351 << 0;
    }
    void splitterSnapsABoxShutBelowThirtyPixels()
    {
        QFETCH(int, dragTo);
        QFETCH(int, sample);
        QFETCH(int, typing);
        auto& f = form->form();
        QSplitterHandle* handle = f.Splitter1->handle(1);
        // Takes y in the splitter's coordinates and converts it to the handle's. handle->y() is
        // read anew for each event because the move shifts the handle before the release is sent.
        auto send = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
            const QPointF local(5, y - handle->y());
            QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, {});
            QCoreApplication::sendEvent(handle, &event);
        };
        // The handle is gripped one pixel below its top and keeps that offset while dragged, so
        // the + 1 in the next two calls puts its top exactly at dragTo.
        send(QEvent::MouseButtonPress, handle->y() + 1, Qt::LeftButton);
        send(QEvent::MouseMove, dragTo + 1, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, dragTo + 1, Qt::NoButton);
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // comma inside the braces.
        QTRY_COMPARE(f.Splitter1->sizes(), (QList<int>{sample, typing}));
    }

    void noticeIsShownWhenTheWindowIs()
    {
        QCOMPARE(form->form().RichEdit1->toPlainText(), QStringLiteral("测试说明"));
    }

private:
    // Members are destroyed in reverse order, so the window, declared last, goes before the folder
    // and clock it was built with. Keep this order.
    testing::ProgramFolder folder;
    testing::FixedClock clock;
    std::unique_ptr<ui::TMainForm> form;
};

QUARVEL_WINDOW_TEST_MAIN(MainFormLayoutTest)
#include "main_form_layout_test.moc"
