// A bare text box that prints the length of every input-method commit it receives, one line
// each, for measuring what an input method commits at once. With --paid it is the typing box
// itself, paying each commit from the session's keys as a test does, and prints beside the
// length the keyboard's presses that paid for it, whether they did, and the text.
#include "ui/Main/key_sources.h"
#include "ui/Main/rich_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void printCommit(const QInputMethodEvent& event)
{
    if (!event.commitString().isEmpty()) {
        std::printf("%lld\n", static_cast<long long>(event.commitString().toUcs4().size()));
        std::fflush(stdout);
    }
}

class CommitProbe : public QPlainTextEdit
{
protected:
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        printCommit(*event);
        QPlainTextEdit::inputMethodEvent(event);
    }
};

const char* sourceName(quarvel::core::KeySource source)
{
    using quarvel::core::KeySource;
    switch (source) {
    case KeySource::Keyboard:
        return "paid";
    case KeySource::Xtest:
        return "xtest";
    case KeySource::Synthetic:
        return "synthetic";
    case KeySource::TooFewKeys:
        return "unpaid";
    case KeySource::NoKey:
        return "no-key";
    case KeySource::Unconfirmed:
        return "unconfirmed";
    case KeySource::NotRecorded:
        break;
    }
    return "not-recorded";
}

/** The typing box, its commits paid as during a test. */
class PaidCommitProbe : public quarvel::ui::TRichEdit
{
public:
    PaidCommitProbe() : m_sources(quarvel::ui::KeySources::listen())
    {
        setKeyLedger(&m_sources->ledger());
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            const quarvel::core::TypedChange change = takeChange();
            if (change.route != quarvel::core::EditRoute::InputMethodCommit)
                return;
            std::printf("%lld %u %s %s\n", m_characters, change.payment.presses,
                        sourceName(change.payment.source), m_commit.constData());
            std::fflush(stdout);
        });
    }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        m_characters = static_cast<long long>(event->commitString().toUcs4().size());
        m_commit = event->commitString().toUtf8();
        TRichEdit::inputMethodEvent(event);
    }

private:
    std::unique_ptr<quarvel::ui::KeySources> m_sources;
    long long m_characters = 0;
    QByteArray m_commit;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool paid = argc > 1 && std::strcmp(argv[1], "--paid") == 0;
    std::unique_ptr<QPlainTextEdit> probe;
    if (paid)
        probe = std::make_unique<PaidCommitProbe>();
    else
        probe = std::make_unique<CommitProbe>();
    probe->setWindowTitle(QStringLiteral("commit probe"));
    probe->resize(600, 300);
    probe->show();
    return application.exec();
}
