// What pays for the typing box's changes: an input method's keys pay for its commit, however
// often its open text changed while they were pressed.
#include "core/key_ledger.h"
#include "ui/Main/rich_edit.h"

#include <QInputMethodEvent>
#include <QTest>

#include <vector>

using quarvel::core::KeyDevice;
using quarvel::core::KeyLedger;
using quarvel::core::KeyRole;
using quarvel::core::KeySource;
using quarvel::core::TypedChange;
using quarvel::ui::TRichEdit;

class RichEditPaymentTest : public QObject
{
    Q_OBJECT

    /** Each change of the box as its owner takes it, on every text change. */
    struct Box
    {
        KeyLedger ledger{true};
        TRichEdit edit;
        std::vector<TypedChange> changes;

        Box()
        {
            edit.setKeyLedger(&ledger);
            QObject::connect(&edit, &QPlainTextEdit::textChanged,
                             [this] { changes.push_back(edit.takeChange()); });
        }
        void press(std::uint8_t keycode)
        {
            ledger.devicePressed(keycode, KeyDevice::Keyboard, KeyRole::Composing);
            ledger.deviceReleased(keycode);
        }
        void send(const QString& preedit, const QString& commit = {})
        {
            QInputMethodEvent event(preedit, {});
            event.setCommitString(commit);
            QCoreApplication::sendEvent(&edit, &event);
        }
        /** The payment of the last change that changed the text. */
        const TypedChange& lastTyped() const
        {
            for (auto it = changes.rbegin(); it != changes.rend(); ++it)
                if (it->removed != 0 || !it->added.empty())
                    return *it;
            QTest::qFail("no change typed", __FILE__, __LINE__);
            return changes.back();
        }
    };

private slots:
    void commitIsPaidByTheKeysThatComposedIt_data()
    {
        QTest::addColumn<QString>("pinyin");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("source");
        QTest::newRow("a word typed in full") << "nihao"
                                              << "你好" << int(KeySource::Keyboard);
        QTest::newRow("by initials") << "jttqhh"
                                     << "今天天气很好" << int(KeySource::Keyboard);
        QTest::newRow("a long piece for three keys")
            << "v1"
            << "练习打字的第一天要慢慢来" << int(KeySource::TooFewKeys);
    }
    void commitIsPaidByTheKeysThatComposedIt()
    {
        QFETCH(QString, pinyin);
        QFETCH(QString, commit);
        QFETCH(int, source);
        Box box;
        // Each key opens more of the input method's text before the commit (and the space).
        for (qsizetype i = 1; i <= pinyin.size(); ++i) {
            box.press(static_cast<std::uint8_t>(38 + i));
            box.send(pinyin.left(i));
        }
        box.press(65);
        box.send({}, commit);
        QCOMPARE(box.edit.toPlainText(), commit);
        const TypedChange& typed = box.lastTyped();
        QCOMPARE(int(typed.payment.source), source);
        QCOMPARE(typed.payment.presses, std::uint32_t(pinyin.size() + 1));
    }
};

QTEST_MAIN(RichEditPaymentTest)
#include "rich_edit_payment_test.moc"
