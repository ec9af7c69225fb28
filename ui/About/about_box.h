// The About box: the product, its makers and the rights, with one OK button.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace quarvel::ui {

/** Shown without waiting; OK, Enter and Esc close (hide) it, and it can be shown again. */
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    void OKButtonClick();

    Ui::TAboutBox& form() { return *ui; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};

} // namespace quarvel::ui
