// Prints the input method's prepared-text features that are on, one line, for the
// end-to-end test that runs it beside a real fcitx5.
#include "ui/Main/typing_aids.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::printf("%s\n",
                quarvel::ui::preparedTextFeatures().join(QLatin1Char(',')).toUtf8().constData());
    return 0;
}
