// The floor the program's start-up is measured against: a bare Qt Widgets window with a label
// and two QTextEdits, nothing else.
#include <QApplication>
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
    layout->addWidget(new QTextEdit(&window));
    layout->addWidget(new QTextEdit(&window));
    window.resize(644, 438);
    window.show();
    return application.exec();
}
