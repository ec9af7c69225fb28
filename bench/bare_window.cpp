// The floor the program's start-up is measured against: a bare Qt Widgets window with a label
// and two QTextEdits, nothing else.
//   bare_window [UTF-8 text file]
// Given a file, the first box shows its text: the floor for a window that shows as much Chinese
// text as the program's notice, whose glyphs are most of what a start costs beyond the bare one.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("标签"), &window));
    auto* first = new QTextEdit(&window);
    layout->addWidget(first);
    layout->addWidget(new QTextEdit(&window));
    if (argc > 1) {
        QFile text(QString::fromLocal8Bit(argv[1]));
        if (!text.open(QIODevice::ReadOnly))
            return 1;
        first->setPlainText(QString::fromUtf8(text.readAll()));
    }
    window.resize(644, 438);
    window.show();
    return application.exec();
}
