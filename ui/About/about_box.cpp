// A fixed-size dialog, centred on the screen whenever it is shown.
#include "about_box.h"

#include "ui/resources/window_resources.h"
#include "ui_about_box.h"

#include <QScreen>

#include <algorithm>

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
    registerWindowResources();
    ui->ProgramIcon->setPixmap(programIcon());
    // Labels size themselves to their text in this box's font; the credit keeps clear of the
    // product name, which the fallback font sets wider than the original did.
    for (QLabel* label : {ui->ProductName, ui->AuthorLabel, ui->SupportLabel})
        label->adjustSize();
    ui->AuthorLabel->move(std::max(ui->AuthorLabel->x(), ui->ProductName->geometry().right() + 8),
                          ui->AuthorLabel->y());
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
