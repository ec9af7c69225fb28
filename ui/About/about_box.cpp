// A fixed-size dialog, centred on the screen whenever it is shown.
#include "about_box.h"

#include "ui_about_box.h"

#include <QScreen>

namespace quarvel::ui {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(300, 207);
    QFont boxFont = font();
    boxFont.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                         QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
    boxFont.setPixelSize(12);
    setFont(boxFont);
    ui->ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/quarvel/icon.xpm")));
    // Labels size themselves to their text in this box's font.
    for (QLabel* label : {ui->ProductName, ui->AuthorLabel, ui->SupportLabel})
        label->adjustSize();
    ui->OKButton->setAutoDefault(true);
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::OKButtonClick()
{
    close();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace quarvel::ui
