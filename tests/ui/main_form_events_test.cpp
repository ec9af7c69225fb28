// The main window driven through its widgets: a whole test, live scoring and colouring in the
// real rich-text boxes, the arrows, the key guard and the clipboard guard.
#include "core/errors.h"
#include "core/input_commit.h"
#include "core/keystroke_log_reader.h"
#include "core/typing_test.h"
#include "store/history_reader.h"
#include "store/history_store.h"
#include "ui/Main/main_form.h"
#include "ui/Main/rich_edit.h"
#include "ui/Main/up_down.h"
#include "ui_main_form.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

using namespace quarvel;

namespace {

/** The colour of the character at a document position of the box, as it is drawn. */
QColor colourAt(QPlainTextEdit* box, int position)
{
    for (const QTextEdit::ExtraSelection& drawn : box->extraSelections())
        if (position >= drawn.cursor.selectionStart() && position < drawn.cursor.selectionEnd())
            return drawn.format.foreground().color();
    QTextCursor cursor(box->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

/** Positions coloured red from the start of the box; -1 when the rest is not all black. */
int redCharacters(QPlainTextEdit* box)
{
    const int count = box->document()->characterCount() - 1;
    int red = 0;
    while (red < count && colourAt(box, red) == QColor(Qt::red))
        ++red;
    for (int p = red; p < count; ++p)
        if (colourAt(box, p) != QColor(Qt::black))
            return -1;
    return red;
}

bool clipboardOffersText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

/**
 * Types a text as a typist would: ASCII by keys, Chinese as an input method commits it.
 */
void type(QWidget* box, const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            const int length = c.isHighSurrogate() ? 2 : 1;
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(i, length));
            QCoreApplication::sendEvent(box, &commit);
            i += length - 1;
        }
    }
}

/** The point sizes the box draws its characters in. */
QSet<int> drawnPointSizes(QPlainTextEdit* box)
{
    QSet<int> sizes;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            sizes.insert(QFontInfo(it.fragment().charFormat().font()).pointSize());
    return sizes;
}

} // namespace

class MainFormEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        testing::presenter().clear();
        folder = std::make_unique<testing::ProgramFolder>();
        form = std::make_unique<testing::MainForm>(folder->folder(), &clock);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        form.reset();
        folder.reset();
        QGuiApplication::clipboard()->clear();
    }

    void quittingDuringATestAsksFirstAndARefusalKeepsItRunning()
    {
        auto& f = form->form();
        f.Edit1->setText(QStringLiteral("张三"));
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        testing::presenter().answers = {1}; // 继续测试
        f.N5->trigger();                    // 退出测试
        QCOMPARE(testing::presenter().questions,
                 QStringList{QStringLiteral("测试正在进行。确定要退出测试吗?")});
        QCOMPARE(testing::presenter().choices.at(0),
                 (QStringList{QStringLiteral("退出"), QStringLiteral("继续测试")}));
        QVERIFY(form->isVisible());
        QVERIFY(form->Timer1->isActive());
        testing::presenter().answers = {}; // the box closed without a choice: no quit either
        form->close();
        QVERIFY(form->isVisible());
        testing::presenter().answers = {0}; // 退出
        form->close();
        QVERIFY(!form->isVisible());
        // The test is left unfinished for the next start to offer.
        QVERIFY(store::unfinishedTest(folder->path("History.db")).has_value());
    }

    void wholeTestThroughTheWidgets()
    {
        auto& f = form->form();
        folder->writeAnsi("Text/Text2.txt", QStringLiteral("中文abc"));
        type(f.Edit1, QStringLiteral("张三"));
        f.MaskEdit1->setText("1");
        QCOMPARE(f.SetTime->text(), QStringLiteral("60"));
        f.MaskEdit3->setText("2");
        QTest::mouseClick(f.Button1, Qt::LeftButton);

        QCOMPARE(form->windowTitle(), QStringLiteral("Quarvel打字测试软件--张三--正在测试..."));
        QCOMPARE(f.RichEdit1->toPlainText(), QStringLiteral("中文abc"));
        QVERIFY(form->Timer1->isActive());
        QVERIFY(!f.Button1->isEnabled());
        QVERIFY(!f.N2->isEnabled());
        QVERIFY(!f.UpDown1->isEnabled() && !f.UpDown2->isEnabled());
        QVERIFY(f.UpDown3->isEnabled() && f.MaskEdit1->isEnabled() && f.Edit1->isEnabled());

        type(f.RichEdit2, QStringLiteral("中字ab"));
        QCOMPARE(f.srzs->text(), QStringLiteral("6"));
        QCOMPARE(f.jczs->text(), QStringLiteral("4")); // 字 and 文 differ in both bytes
        QCOMPARE(f.cwzs->text(), QStringLiteral("2"));
        QCOMPARE(f.szdf->text(), QStringLiteral("-4"));

        for (int second = 0; second < 59; ++second)
            tick();
        QCOMPARE(f.UsedTime->text(), QStringLiteral("1"));
        QVERIFY(testing::presenter().messages.isEmpty());
        tick();

        QCOMPARE(testing::presenter().messages,
                 QStringList{QStringLiteral("已经按设定时间测试完毕")});
        QCOMPARE(folder->read("Note.ini"),
                 testing::ansiBytes(QStringLiteral("[成绩记录]\r\n张三=-4;4;2;1\r\n")));
        QCOMPARE(form->windowTitle(), QStringLiteral("Zorvan打字比赛软件"));
        QCOMPARE(f.RichEdit1->toPlainText(), QStringLiteral("测试说明"));
        QCOMPARE(f.RichEdit2->toPlainText(), QString());
        QVERIFY(f.RichEdit2->isReadOnly());
        QCOMPARE(f.szdf->text(), QStringLiteral("0"));
        QCOMPARE(f.UsedTime->text(), QStringLiteral("0"));
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(f.Button1->isEnabled() && f.N2->isEnabled() && f.UpDown1->isEnabled());
        QCOMPARE(f.Edit1->text(), QString());
    }

    void menuEntryStartsAndEmptyNameIsRefused()
    {
        auto& f = form->form();
        throughEventLoop([&] { f.N2->trigger(); });
        QCOMPARE(testing::presenter().messages,
                 QStringList{QStringLiteral("请输入测试者姓名,以便记录分数")});
        QVERIFY(testing::presenter().errors.isEmpty());
        QVERIFY(!form->Timer1->isActive());
        f.Edit1->setText("A01");
        throughEventLoop([&] { f.N2->trigger(); });
        QVERIFY(form->Timer1->isActive());
    }

    void aResultsFileThatCannotBeWrittenIsToldBeforeTheTest()
    {
        auto& f = form->form();
        const std::string results = folder->path("Note.ini");
        const QString told =
            QStringLiteral("成绩文件\"%1\"不能写入,这次测试的成绩将无法记录,测试没有开始。"
                           "请老师或管理员给程序所在的文件夹写入的权限后再开始测试。")
                .arg(QString::fromStdString(results));
        // Both hold for root too: the writer refuses a file without any write permission bit.
        const QList<std::function<void()>> unwritable = {
            [&] {
                folder->writeBytes("Note.ini", "[x]\r\n");
                QFile::setPermissions(QString::fromStdString(results), QFileDevice::ReadOwner);
            },
            [&] { QDir().mkdir(QString::fromStdString(results)); },
        };
        f.Edit1->setText("A01");
        f.MaskEdit1->setText("1");
        for (const auto& make : unwritable) {
            make();
            testing::presenter().clear();
            QTest::mouseClick(f.Button1, Qt::LeftButton);
            QCOMPARE(testing::presenter().messages, QStringList{told});
            QVERIFY(!form->Timer1->isActive());
            QVERIFY(f.Button1->isEnabled());
            QFile::setPermissions(QString::fromStdString(results),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(QString::fromStdString(results));
            QDir().rmdir(QString::fromStdString(results));
        }
        testing::presenter().clear();
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY(testing::presenter().messages.isEmpty());
        QVERIFY(form->Timer1->isActive());
        QVERIFY2(!QFileInfo::exists(QString::fromStdString(results)), "asking left no file behind");
    }

    void scoringColoursTheCoveredSample()
    {
        auto& f = form->form();
        folder->writeAnsi("Text/Text0.txt", QStringLiteral("春眠不觉晓\r\nab"));
        f.Edit1->setText("A");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(redCharacters(f.RichEdit1), 0);

        type(f.RichEdit2, QStringLiteral("春眠"));
        QCOMPARE(f.jczs->text(), QStringLiteral("4"));
        QCOMPARE(redCharacters(f.RichEdit1), 2);

        // A line break where the sample has one counts as CR LF, two correct bytes.
        type(f.RichEdit2, QStringLiteral("不觉晓"));
        QTest::keyClick(f.RichEdit2, Qt::Key_Return);
        type(f.RichEdit2, QStringLiteral("a"));
        QCOMPARE(f.srzs->text(), QStringLiteral("13"));
        QCOMPARE(f.jczs->text(), QStringLiteral("13"));
        QCOMPARE(redCharacters(f.RichEdit1), 7);

        QTest::keyClick(f.RichEdit2, Qt::Key_Backspace);
        QTest::keyClick(f.RichEdit2, Qt::Key_Backspace);
        QCOMPARE(f.srzs->text(), QStringLiteral("10"));
        QCOMPARE(redCharacters(f.RichEdit1), 5);

        // Past the end of the sample every byte is wrong and the whole sample is red.
        type(f.RichEdit2, QStringLiteral("\nabxyz"));
        QCOMPARE(f.cwzs->text(), QStringLiteral("3"));
        QCOMPARE(redCharacters(f.RichEdit1), 8);
    }

    void richSampleShowsItsColoursUntilTheFirstPass()
    {
        auto& f = form->form();
        folder->writeBytes("zvNote.txt",
                           "{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}\\cf1 green}");
        form->FormShow();
        QCOMPARE(colourAt(f.RichEdit1, 0), QColor(0, 128, 0));
        type(f.RichEdit2, QStringLiteral("g")); // typing is scored before any test, too
        QCOMPARE(redCharacters(f.RichEdit1), 1);
        QCOMPARE(f.jczs->text(), QStringLiteral("1"));
    }

    void charactersBeyondGbkKeepTheirBytes()
    {
        auto& f = form->form();
        folder->writeAnsi("Text/Text0.txt", QStringLiteral("𠀀x"));
        f.Edit1->setText("A");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        f.RichEdit2->insertPlainText(QStringLiteral("𠀀"));
        QCOMPARE(f.srzs->text(), QStringLiteral("4"));
        QCOMPARE(f.jczs->text(), QStringLiteral("4"));
        QCOMPARE(redCharacters(f.RichEdit1), 2); // the surrogate pair, whole
    }

    void timeArrowsAndBox()
    {
        auto& f = form->form();
        f.UpDown1->step(1);
        QCOMPARE(f.MaskEdit1->text(), QStringLiteral("11"));
        QCOMPARE(f.SetTime->text(), QStringLiteral("660"));
        QCOMPARE(f.UsedTime->text(), QStringLiteral("660"));

        f.MaskEdit1->setFocus();
        QTest::keyClick(f.MaskEdit1, Qt::Key_Down);
        QCOMPARE(f.MaskEdit1->text(), QStringLiteral("10"));

        f.MaskEdit1->setText("100");
        f.UpDown1->step(1); // no wrap-around
        QCOMPARE(f.MaskEdit1->text(), QStringLiteral("100"));

        // An emptied box is no integer, said in the error box; the labels keep their values.
        f.MaskEdit1->clear();
        QCOMPARE(testing::presenter().errors, QStringList{"'' is not a valid integer value."});
        QCOMPARE(f.SetTime->text(), QStringLiteral("6000"));
    }

    void minutesThatAreNoIntegerAreReportedOncePerChange()
    {
        auto& f = form->form();
        f.MaskEdit1->setFocus();
        f.MaskEdit1->selectAll();
        QTest::keyClicks(f.MaskEdit1, "ab");
        QCOMPARE(testing::presenter().errors, (QStringList{"'a' is not a valid integer value.",
                                                           "'ab' is not a valid integer value."}));
        QCOMPARE(f.SetTime->text(), QStringLiteral("600"));
    }

    void fontSizeArrowsApplyTheSizeShownAfterTheStep()
    {
        auto& f = form->form();
        f.UpDown2->step(1);
        QCOMPARE(f.MaskEdit2->text(), QStringLiteral("13"));
        QCOMPARE(drawnPointSizes(f.RichEdit1), QSet<int>{13});

        f.MaskEdit2->setText("20"); // takes effect at the next step of either pair
        QCOMPARE(drawnPointSizes(f.RichEdit1), QSet<int>{13});
        f.UpDown3->step(1);
        QCOMPARE(f.MaskEdit3->text(), QStringLiteral("1"));
        QCOMPARE(drawnPointSizes(f.RichEdit1), QSet<int>{20});
        type(f.RichEdit2, QStringLiteral("ab中"));
        QCOMPARE(drawnPointSizes(f.RichEdit2), QSet<int>{20});
    }

    void richSamplesTakeTheSetSizeToo()
    {
        // A rich sample carries its own sizes (here 24 and 8 points): every character of it
        // takes the size that is set, and a sample loaded later takes it too.
        auto& f = form->form();
        folder->writeAnsi("Text/Text0.txt", QStringLiteral("{\\rtf1\\fs48 big {\\fs16 small}}"));
        folder->writeAnsi("Text/Text1.txt", QStringLiteral("{\\rtf1\\fs48 other}"));
        f.Edit1->setText("A");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(drawnPointSizes(f.RichEdit1), (QSet<int>{24, 8}));
        f.UpDown3->step(1); // applies the size box's 12 points
        QCOMPARE(drawnPointSizes(f.RichEdit1), QSet<int>{12});
        tickUntilFinished();
        f.MaskEdit3->setText("1");
        f.Edit1->setText("B");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(f.RichEdit1->toPlainText(), QStringLiteral("other"));
        QCOMPARE(drawnPointSizes(f.RichEdit1), QSet<int>{12});
    }

    void sampleArrowsKeepTheTypedText()
    {
        auto& f = form->form();
        f.Edit1->setText("A");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        type(f.RichEdit2, QStringLiteral("abc"));
        f.UpDown3->step(1);
        QVERIFY(!f.RichEdit2->textCursor().hasSelection());
        type(f.RichEdit2, QStringLiteral("d"));
        QCOMPARE(f.RichEdit2->toPlainText(), QStringLiteral("abcd"));
        // During a test the time and size arrows do nothing, their boxes still take typing.
        f.UpDown1->step(1);
        QCOMPARE(f.MaskEdit1->text(), QStringLiteral("10"));
        QTest::keyClicks(f.MaskEdit2, "4");
        QCOMPARE(f.MaskEdit2->text(), QStringLiteral("124"));
    }

    void sizeTextThatIsNoIntegerStillLetsTheStepHappen()
    {
        auto& f = form->form();
        f.MaskEdit2->setText("big");
        f.MaskEdit3->setFocus();
        QTest::keyClick(f.MaskEdit3, Qt::Key_Up); // through the event loop: reported
        QCOMPARE(testing::presenter().errors, QStringList{"'big' is not a valid integer value."});
        QCOMPARE(f.MaskEdit3->text(), QStringLiteral("1"));
        QCOMPARE(f.RichEdit1->font().pointSize(), 12);
    }

    void keyGuardRefusesEveryCharacterInTheSampleBox()
    {
        auto& f = form->form();
        const QString before = f.RichEdit1->toPlainText();
        f.RichEdit1->setFocus();
        f.RichEdit1->selectAll();
        QTest::keyClick(f.RichEdit1, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(f.RichEdit1, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(f.RichEdit1, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(testing::presenter().messages.size(), 3);
        QCOMPARE(testing::presenter().messages.first(),
                 QStringLiteral("你正在参加比赛,请不要使用此功能"));
        QVERIFY(!clipboardOffersText());

        testing::presenter().clear();
        QTest::keyClicks(f.RichEdit1, "a");
        QTest::keyClick(f.RichEdit1, Qt::Key_Insert, Qt::ControlModifier);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QCoreApplication::sendEvent(f.RichEdit1, &commit);
        QVERIFY(testing::presenter().messages.isEmpty());
        QVERIFY(testing::presenter().errors.isEmpty());
        QVERIFY(!clipboardOffersText());
        QCOMPARE(f.RichEdit1->toPlainText(), before);
    }

    void typingBoxScoresWhatTheInputMethodCommits()
    {
        auto& f = form->form();
        f.RichEdit2->setFocus();
        QInputMethodEvent preedit(QStringLiteral("ce"), {});
        QCoreApplication::sendEvent(f.RichEdit2, &preedit);
        QCOMPARE(f.srzs->text(), QStringLiteral("0"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("测"));
        QCoreApplication::sendEvent(f.RichEdit2, &commit);
        QCOMPARE(f.srzs->text(), QStringLiteral("2"));
    }

    void clipboardGuardEmptiesTextAndLeavesPictures()
    {
        auto& f = form->form();
        f.Edit1->setText("A");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("范文"));
        tick();
        QVERIFY(!clipboardOffersText());

        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        clipboard->setImage(picture);
        tick();
        QVERIFY(clipboard->mimeData()->hasImage());
    }

    void pasteIsRefusedDuringATestAndNeverCrashes()
    {
        auto& f = form->form();
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Data without text, as an unowned clipboard offers it: nothing happens, no crash.
        clipboard->setMimeData(new QMimeData);
        f.RichEdit2->setFocus();
        QTest::keyClick(f.RichEdit2, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(f.RichEdit2, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(f.RichEdit2->toPlainText(), QString());

        clipboard->setText(QStringLiteral("ab"));
        QTest::keyClick(f.RichEdit2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.RichEdit2->toPlainText(), QStringLiteral("ab")); // outside a test as before

        f.Edit1->setText("A");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY2(!clipboardOffersText(), "emptied at the start, not only at the first tick");
        clipboard->setText(QStringLiteral("copied"));
        QTest::keyClick(f.RichEdit2, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(f.RichEdit2, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(f.RichEdit2->viewport(), Qt::MiddleButton);
        auto* drop = new QMimeData;
        drop->setText(QStringLiteral("dropped"));
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, drop, Qt::LeftButton, {});
        QCoreApplication::sendEvent(f.RichEdit2->viewport(), &dropped);
        delete drop;
        QCOMPARE(f.RichEdit2->toPlainText(), QString());
        type(f.RichEdit2, QStringLiteral("a中"));
        QCOMPARE(f.RichEdit2->toPlainText(), QStringLiteral("a中")); // keys and commits still type
        QVERIFY(f.Edit1->isReadOnly() && f.MaskEdit1->isReadOnly());
        tickUntilFinished();
        QVERIFY(!f.Edit1->isReadOnly() && !f.MaskEdit1->isReadOnly());
    }

    void theSampleNeverReachesAClipboard()
    {
        auto& f = form->form();
        QGuiApplication::clipboard()->clear();
        f.RichEdit1->selectAll();
        f.RichEdit1->copy();
        QVERIFY(!clipboardOffersText());
        QVERIFY2(!f.RichEdit1->textCursor().selectedText().isEmpty(), "the selection itself works");
    }

    void inputMethodTextReachesOnlyAnOpenTypingBox()
    {
        auto& f = form->form();
        // The sample box takes no pre-edit and no commit.
        QInputMethodEvent samplePreedit(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(f.RichEdit1, &samplePreedit);
        QVERIFY(f.RichEdit1->document()->firstBlock().layout()->preeditAreaText().isEmpty());

        // Pre-edit open at the finish: dropped before the record, nothing inserted afterwards.
        f.Edit1->setText("A01");
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        type(f.RichEdit2, QStringLiteral("ab"));
        QInputMethodEvent preedit(QStringLiteral("nihao"), {});
        QCoreApplication::sendEvent(f.RichEdit2, &preedit);
        tickUntilFinished();
        QCOMPARE(folder->read("Note.ini"), testing::ansiBytes("[成绩记录]\r\nA01=-8;0;2;1\r\n"));
        QVERIFY(f.RichEdit2->document()->firstBlock().layout()->preeditAreaText().isEmpty());

        // Between tests the locked typing box takes no commit either.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你好"));
        QCoreApplication::sendEvent(f.RichEdit2, &commit);
        QCOMPARE(f.RichEdit2->toPlainText(), QString());
        QCOMPARE(f.srzs->text(), QStringLiteral("0"));
    }

    void lockedNameAndMinutesBoxesAreShutToInputMethodsAndDrops()
    {
        auto& f = form->form();
        f.Edit1->setText("V1");
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        for (QLineEdit* box : {f.Edit1, f.MaskEdit1}) {
            const QString before = box->text();
            QInputMethodQueryEvent asked(Qt::ImEnabled);
            QCoreApplication::sendEvent(box, &asked);
            QVERIFY2(!asked.value(Qt::ImEnabled).toBool(), "no input method, no candidate window");
            QInputMethodEvent preedit(QStringLiteral("zhangsan"), {});
            QCoreApplication::sendEvent(box, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("李斯5"), -box->cursorPosition(), 99);
            QCoreApplication::sendEvent(box, &commit);
            auto* dragged = new QMimeData;
            dragged->setText(QStringLiteral("5"));
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, dragged, Qt::LeftButton, {});
            QCoreApplication::sendEvent(box, &dropped);
            delete dragged;
            QCOMPARE(box->text(), before);
        }
        QCOMPARE(f.SetTime->text(), QStringLiteral("60"));
        tickUntilFinished();
        QVERIFY(testing::presenter().errors.isEmpty());
        QCOMPARE(folder->read("Note.ini"), testing::ansiBytes("[成绩记录]\r\nV1=0;0;0;1\r\n"));
        QCOMPARE(store::readHistory(folder->path("History.db")).at(0).minutes, 1);

        // Between tests the name box takes input-method text again.
        QInputMethodQueryEvent asked(Qt::ImEnabled);
        QCoreApplication::sendEvent(f.Edit1, &asked);
        QVERIFY(asked.value(Qt::ImEnabled).toBool());
        type(f.Edit1, QStringLiteral("张三"));
        QCOMPARE(f.Edit1->text(), QStringLiteral("张三"));
    }

    void aCommitTooLongToBeTypingIsRefusedWholeAndCounted()
    {
        auto& f = form->form();
        const int longest = static_cast<int>(core::kLongestInputMethodCommit);
        folder->writeAnsi("Text/Text0.txt", QString(2 * longest + 2, QChar(0x5B57))); // 字…
        f.Edit1->setText("A01");
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        const auto commit = [&](const QString& text) {
            QInputMethodEvent event;
            event.setCommitString(text);
            QCoreApplication::sendEvent(f.RichEdit2, &event);
        };
        commit(QString(longest + 1, QChar(0x5B57)));
        QCOMPARE(f.RichEdit2->toPlainText(), QString());
        QCOMPARE(f.srzs->text(), QStringLiteral("0"));
        commit(QString(longest, QChar(0x5B57))); // the longest a typist's sentence commits
        QCOMPARE(f.srzs->text(), QString::number(2 * longest));
        commit(QString(3 * longest, QChar(0x5B57)));
        QCOMPARE(f.srzs->text(), QString::number(2 * longest));
        tickUntilFinished();
        QCOMPARE(
            folder->read("Note.ini"),
            testing::ansiBytes(QStringLiteral("[成绩记录]\r\nA01=%1;%1;0;1\r\n").arg(2 * longest)));
        const auto rows = store::readHistory(folder->path("History.db"));
        QCOMPARE(rows.at(0).refusedCommits, 2);

        // The count is the test's own: the next starts from none.
        f.Edit1->setText("A02");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        tickUntilFinished();
        QCOMPARE(store::readHistory(folder->path("History.db")).at(1).refusedCommits, 0);
    }

    void theKeystrokeLogKeepsEveryChangeByItsRoute()
    {
        auto& f = form->form();
        const int longest = static_cast<int>(core::kLongestInputMethodCommit);
        f.Edit1->setText("A01");
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        const auto commit = [&](const QString& text) {
            QInputMethodEvent event;
            event.setCommitString(text);
            QCoreApplication::sendEvent(f.RichEdit2, &event);
        };
        QTest::keyClicks(f.RichEdit2, "ab");
        commit(QStringLiteral("字字"));
        commit(QString(longest + 1, QChar(0x6587))); // 文…, refused
        QTest::keyClick(f.RichEdit2, Qt::Key_Left);
        QTest::keyClick(f.RichEdit2, Qt::Key_Backspace);
        QTest::keyClick(f.RichEdit2, Qt::Key_Return);

        const std::string& log = form->typingTest().keystrokeLog().bytes();
        QCOMPARE(core::replayKeystrokeLog(log), f.RichEdit2->text());
        core::KeystrokeLogReader reader(log);
        core::KeystrokeEdit edit;
        std::vector<core::EditRoute> routes;
        std::vector<std::string> added;
        while (reader.next(edit)) {
            routes.push_back(edit.route);
            added.emplace_back(edit.added);
        }
        const std::vector<core::EditRoute> expected = {core::EditRoute::Key,
                                                       core::EditRoute::Key,
                                                       core::EditRoute::InputMethodCommit,
                                                       core::EditRoute::RefusedCommit,
                                                       core::EditRoute::Key,
                                                       core::EditRoute::Key};
        QVERIFY(routes == expected);
        QCOMPARE(QByteArray::fromStdString(added.at(2)),
                 testing::ansiBytes(QStringLiteral("字字")));
        QCOMPARE(QByteArray::fromStdString(added.at(3)),
                 testing::ansiBytes(QString(longest + 1, QChar(0x6587))));
        QCOMPARE(added.at(5), std::string("\r\n"));
        tickUntilFinished();
    }

    void accessibilityReadsEveryBoxAndWritesNone()
    {
        auto& f = form->form();
        f.Edit1->setText("V1");
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        type(f.RichEdit2, QStringLiteral("ab"));
        for (QWidget* box : std::initializer_list<QWidget*>{
                 f.RichEdit1, f.RichEdit2, f.Edit1, f.MaskEdit1, f.MaskEdit2, f.MaskEdit3}) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessible && accessible->textInterface());
            QVERIFY2(!accessible->editableTextInterface(), qPrintable(box->objectName()));
            QAccessibleTextInterface* text = accessible->textInterface();
            const QString before = accessible->text(QAccessible::Value);
            QVERIFY2(!before.isEmpty(), qPrintable(box->objectName()));
            QCOMPARE(text->text(0, text->characterCount()), before);
            accessible->setText(QAccessible::Value, QStringLiteral("xyz"));
            text->setSelection(0, 0, 1);
            QCOMPARE(accessible->text(QAccessible::Value), before);
            QVERIFY(accessible->state().readOnly);
        }
        QCOMPARE(f.srzs->text(), QStringLiteral("2"));
    }

    void aStalledWindowDoesNotStretchTheTest()
    {
        auto& f = form->form();
        f.Edit1->setText("A01");
        f.MaskEdit1->setText("1");
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QThread::msleep(3300); // the event loop stalls: ticks are missed
        QCOMPARE(f.UsedTime->text(), QStringLiteral("60"));
        QTRY_VERIFY_WITH_TIMEOUT(f.UsedTime->text() != QStringLiteral("60"), 3000);
        const int shown = f.UsedTime->text().toInt();
        QVERIFY2(shown <= 57 && shown >= 55, qPrintable(f.UsedTime->text()));
        QCOMPARE(form->typingTest().RemainingSeconds, shown);
    }

private:
    /** Runs a command as the event loop runs a menu entry's, errors reported as it reports them. */
    static void throughEventLoop(std::function<void()> command)
    {
        QMetaObject::invokeMethod(qApp, std::move(command), Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

    /** Ticks until the test has finished. */
    void tickUntilFinished()
    {
        for (int second = 0; form->Timer1->isActive() && second < 100000; ++second)
            tick();
        QVERIFY(!form->Timer1->isActive());
    }

    /** One tick of Timer1, delivered through the event loop's error handling. */
    void tick()
    {
        QVERIFY(form->Timer1->isActive());
        QTimerEvent event(form->Timer1->timerId());
        QCoreApplication::sendEvent(form->Timer1, &event);
    }

    std::unique_ptr<testing::ProgramFolder> folder;
    testing::FixedClock clock;
    std::unique_ptr<ui::TMainForm> form;
};

QUARVEL_WINDOW_TEST_MAIN(MainFormEventsTest)
#include "main_form_events_test.moc"
