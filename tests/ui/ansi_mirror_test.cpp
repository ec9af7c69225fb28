// The typing box's code page 936 text, kept change by change, against a full conversion after
// every edit of random sequences: keys, cursor edits cutting surrogate pairs, pastes, undo and
// redo, a new content, a font size.
#include "ui/Main/ansi_mirror.h"
#include "ui/Main/rich_edit.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

using namespace quarvel;

namespace {

/** What a typist or a paste can bring: ASCII, Chinese, beyond the BMP, line ends, odd spaces. */
const QStringList kPieces = {QStringLiteral("a"),
                             QStringLiteral("Zq"),
                             QStringLiteral("中"),
                             QStringLiteral("文字"),
                             QString::fromUtf8("\U0001F600"),
                             QString::fromUtf8("\U00020000x"),
                             QStringLiteral("\n"),
                             QString(QChar(0x2028)),
                             QString(QChar(0x00A0)),
                             QStringLiteral("\r"),
                             QStringLiteral("\r\n"),
                             QString(QChar(0x20AC)),
                             QStringLiteral("\t")};

class AnsiMirrorTest : public QObject
{
    Q_OBJECT

private:
    QString pieces(QRandomGenerator& random, int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += kPieces.at(random.bounded(static_cast<int>(kPieces.size())));
        return text;
    }

    void key(ui::TRichEdit& box, Qt::Key key, const QString& text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&box, &press);
    }

    /** One random edit of the box. */
    void edit(ui::TRichEdit& box, QRandomGenerator& random)
    {
        const int count = box.document()->characterCount() - 1;
        const int at = random.bounded(count + 1);
        QTextCursor cursor(box.document());
        switch (random.bounded(12)) {
        case 0:
        case 1:
            box.moveCursor(QTextCursor::End);
            key(box, Qt::Key_A, pieces(random, 1));
            break;
        case 2:
            key(box, Qt::Key_Backspace);
            break;
        case 3:
            key(box, Qt::Key_Return, QStringLiteral("\r"),
                random.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case 4: // a cursor edit anywhere, halves of surrogate pairs included
            cursor.setPosition(at);
            cursor.setPosition(std::min(count, at + random.bounded(4)), QTextCursor::KeepAnchor);
            cursor.insertText(pieces(random, random.bounded(3)));
            break;
        case 5:
            cursor.setPosition(at);
            cursor.setPosition(random.bounded(count + 1), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 6:
            QGuiApplication::clipboard()->setText(pieces(random, 1 + random.bounded(40)));
            cursor.setPosition(at);
            box.setTextCursor(cursor);
            box.paste();
            break;
        case 7:
            box.undo();
            break;
        case 8:
            box.redo();
            break;
        case 9:
            if (random.bounded(10) == 0)
                box.setPlainText(pieces(random, random.bounded(60)));
            break;
        case 10:
            if (random.bounded(15) == 0)
                box.clear();
            break;
        default:
            if (random.bounded(10) == 0)
                box.setFontPoints(8 + random.bounded(20));
            break;
        }
    }

private slots:
    void keptTextEqualsTheFullConversion()
    {
        ui::TRichEdit box;
        box.show();
        box.setFocus();
        // A second mirror on the same document, to compare the byte index as well.
        ui::AnsiMirror mirror;
        mirror.rebuild(*box.document());
        connect(box.document(), &QTextDocument::contentsChange, this,
                [&](int position, int removed, int added) {
                    mirror.apply(*box.document(), position, removed, added);
                });
        QRandomGenerator random(1216);
        std::size_t lastSize = 0;
        core::AnsiString previous;
        for (int step = 0; step < 1500; ++step) {
            edit(box, random);
            const core::AnsiString full = box.ansiText();
            // The change it reports turns the text of the previous step into this one.
            const core::TypedChange change = box.takeChange();
            QVERIFY(change.position + change.removed <= previous.size());
            previous.replace(change.position, change.removed, change.added);
            QVERIFY2(previous == full, qPrintable(QStringLiteral("step %1").arg(step)));
            QCOMPARE(change.route, core::EditRoute::Key);
            QVERIFY2(box.text() == full, qPrintable(QStringLiteral("step %1").arg(step)));
            QVERIFY2(mirror.text() == full, qPrintable(QStringLiteral("step %1").arg(step)));
            ui::AnsiMirror fresh;
            fresh.rebuild(*box.document());
            QCOMPARE(mirror.positions(), fresh.positions());
            for (std::size_t byte = 0; byte <= full.size(); ++byte)
                QCOMPARE(mirror.positionOfByte(byte), fresh.positionOfByte(byte));
            // What it reports as unchanged is unchanged.
            const std::size_t unchanged = box.takeUnchanged();
            QVERIFY(unchanged <= std::min(lastSize, full.size()));
            lastSize = full.size();
        }
    }

    void unchangedCountsFromTheFirstChangedByte()
    {
        ui::TRichEdit box;
        box.setPlainText(QStringLiteral("中文abc"));
        box.takeUnchanged();
        QCOMPARE(box.takeUnchanged(), std::size_t{7}); // nothing changed
        QTextCursor cursor(box.document());
        cursor.setPosition(3);
        cursor.insertText(QStringLiteral("x"));
        QCOMPARE(box.takeUnchanged(), std::size_t{5}); // 中文a kept
        box.moveCursor(QTextCursor::End);
        box.insertPlainText(QStringLiteral("\n字"));
        QCOMPARE(box.takeUnchanged(), std::size_t{8});
        QCOMPARE(box.text(), core::ansiFromUtf8("中文axbc\r\n字"));
    }
};

} // namespace

QUARVEL_WINDOW_TEST_MAIN(AnsiMirrorTest)
#include "ansi_mirror_test.moc"
