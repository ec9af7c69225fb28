// A bare text box that prints the length of every input-method commit it receives, one line
// each, for measuring what an input method commits at once.
#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>

#include <cstdio>

namespace {

class CommitProbe : public QPlainTextEdit
{
protected:
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (!event->commitString().isEmpty()) {
            std::printf("%lld\n", static_cast<long long>(event->commitString().toUcs4().size()));
            std::fflush(stdout);
        }
        QPlainTextEdit::inputMethodEvent(event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CommitProbe probe;
    probe.setWindowTitle(QStringLiteral("commit probe"));
    probe.resize(600, 300);
    probe.show();
    return application.exec();
}
