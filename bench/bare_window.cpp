// The floor the program's start-up is measured against: a bare Qt Widgets window with a label
// and two QTextEdits, nothing else.
//   bare_window [--songti] [UTF-8 text file]
// Given a file, the first box shows its text: the floor for a window that shows as much Chinese
// text as the program's notice, whose glyphs are most of what a start costs beyond the bare one.
// --songti sets the program window's own fonts (its Songti families at 13 pixels): where the
// desktop's default CJK font is another (WenQuanYi Zen Hei beside AR PL UMing), its file's pages
// differ by some megabytes, which are the font's and not the program's.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    int next = 1;
    if (argc > next && QByteArray(argv[next]) == "--songti") {
        ++next;
        QFont font = window.font();
        // The program's list (ui/Main/main_form.cpp), kept here by hand: a benchmark's floor
        // links nothing of the program.
        font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                          QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                          QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
        font.setPixelSize(13);
        window.setFont(font);
    }
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("标签"), &window));
    auto* first = new QTextEdit(&window);
    layout->addWidget(first);
    layout->addWidget(new QTextEdit(&window));
    if (argc > next) {
        QFile text(QString::fromLocal8Bit(argv[next]));
        if (!text.open(QIODevice::ReadOnly))
            return 1;
        first->setPlainText(QString::fromUtf8(text.readAll()));
    }
    window.resize(644, 438);
    window.show();
    return application.exec();
}
