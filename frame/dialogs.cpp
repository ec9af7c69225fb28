// The standard boxes: a small message dialog of our own and Qt's critical message box.
#include "dialogs.h"

#include "core/ansi_text.h"
#include "core/errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace quarvel::frame {
namespace {

/** An error's code page 936 text as the box shows it. */
QString textOf(const core::AnsiString& ansi)
{
    return QString::fromStdString(core::utf8FromAnsi(ansi));
}

/** The message box: text wrapped at half the screen's width, one OK for Enter and Esc. */
class MessageDialog : public QDialog
{
public:
    explicit MessageDialog(const QString& text)
    {
        setObjectName("MessageDialog");
        setWindowTitle(applicationTitle());
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* label = new QLabel(text, this);
        label->setObjectName("MessageText");
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        // One line as long as the text needs, wrapped only beyond half the screen's width.
        int widest = label->fontMetrics().horizontalAdvance(text) + 2;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const int half = screen->availableGeometry().width() / 2;
            widest = std::min(widest, half);
            label->setMaximumWidth(half);
        }
        label->setMinimumWidth(widest);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName("OKButton");
        ok->setDefault(true);
        ok->setAutoDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addStretch();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
};

class StandardPresenter : public DialogPresenter
{
public:
    void message(const QString& text) override
    {
        MessageDialog box(text);
        box.exec(); // Esc rejects, which closes the box just as OK does
    }
    void error(const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, applicationTitle(), text);
        box.setObjectName("ErrorBox");
        // "OK" as the program has always said it, not as Qt's translation would.
        box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
        box.exec();
    }
    int choice(const QString& text, const QStringList& choices) override
    {
        QMessageBox box(QMessageBox::Question, applicationTitle(), text);
        box.setObjectName("ChoiceBox");
        QList<QAbstractButton*> buttons;
        for (const QString& choice : choices)
            buttons << box.addButton(choice, QMessageBox::AcceptRole);
        box.exec();
        return static_cast<int>(buttons.indexOf(box.clickedButton()));
    }
};

StandardPresenter standardPresenter;
DialogPresenter* presenter = &standardPresenter;

} // namespace

namespace {
QString& titleInUse()
{
    static QString title = QStringLiteral("Quarvel打字测试软件 V1.0");
    return title;
}
} // namespace

QString applicationTitle()
{
    return titleInUse();
}

void setApplicationTitle(const QString& title)
{
    titleInUse() = title;
}

DialogPresenter& dialogs()
{
    return *presenter;
}

void setDialogPresenter(DialogPresenter* replacement)
{
    presenter = replacement ? replacement : &standardPresenter;
}

void ShowMessage(const QString& text)
{
    dialogs().message(text);
}

int AskChoice(const QString& text, const QStringList& choices)
{
    return dialogs().choice(text, choices);
}

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void reportError(const std::exception& error)
{
    if (dynamic_cast<const core::EAbort*>(&error))
        return;
    if (const auto* own = dynamic_cast<const core::Exception*>(&error)) {
        // The detail (a record that could not be stored) is shown exactly, with no full stop.
        QString text = errorBoxText(textOf(own->message()));
        if (!own->detail().empty())
            text += QLatin1Char('\n') + textOf(own->detail());
        dialogs().error(text);
        return;
    }
    dialogs().error(errorBoxText(QString::fromLocal8Bit(error.what())));
}

} // namespace quarvel::frame
