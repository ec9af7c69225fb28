// Each element operation is one widget call; texts cross into Qt's Unicode here.
#include "main_form_elements.h"

#include "frame/dialogs.h"
#include "locked_box_guard.h"
#include "ui/qt_ansi.h"
#include "ui_main_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace quarvel::ui {
namespace {

using core::TextElement;

/** The clipboards of this desktop: on X11 the primary selection as well. */
QList<QClipboard::Mode> clipboardModes()
{
    QList<QClipboard::Mode> modes{QClipboard::Clipboard};
    if (QGuiApplication::clipboard()->supportsSelection())
        modes.append(QClipboard::Selection);
    return modes;
}

bool offersText(QClipboard::Mode mode)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return data && (data->hasText() || data->hasHtml());
}

} // namespace

MainFormElements::MainFormElements(QMainWindow& window, Ui::TMainForm& form, QTimer& timer)
    : m_window(window), m_form(form), m_timer(timer)
{
}

core::AnsiString MainFormElements::text(TextElement element) const
{
    switch (element) {
    case TextElement::Caption:
        return fromQt(m_window.windowTitle());
    case TextElement::Edit1:
        return fromQt(m_form.Edit1->text());
    case TextElement::MaskEdit1:
        return fromQt(m_form.MaskEdit1->text());
    case TextElement::MaskEdit3:
        return fromQt(m_form.MaskEdit3->text());
    case TextElement::srzs:
        return fromQt(m_form.srzs->text());
    case TextElement::jczs:
        return fromQt(m_form.jczs->text());
    case TextElement::cwzs:
        return fromQt(m_form.cwzs->text());
    case TextElement::szdf:
        return fromQt(m_form.szdf->text());
    case TextElement::SetTime:
        return fromQt(m_form.SetTime->text());
    case TextElement::UsedTime:
        return fromQt(m_form.UsedTime->text());
    }
    return {};
}

void MainFormElements::setText(TextElement element, const core::AnsiString& text)
{
    const QString qt = toQt(text);
    QLabel* label = nullptr;
    switch (element) {
    case TextElement::Caption:
        m_window.setWindowTitle(qt);
        return;
    case TextElement::Edit1:
        m_form.Edit1->setText(qt);
        return;
    case TextElement::MaskEdit1:
        m_form.MaskEdit1->setText(qt);
        return;
    case TextElement::MaskEdit3:
        m_form.MaskEdit3->setText(qt);
        return;
    case TextElement::srzs:
        label = m_form.srzs;
        break;
    case TextElement::jczs:
        label = m_form.jczs;
        break;
    case TextElement::cwzs:
        label = m_form.cwzs;
        break;
    case TextElement::szdf:
        label = m_form.szdf;
        break;
    case TextElement::SetTime:
        label = m_form.SetTime;
        break;
    case TextElement::UsedTime:
        label = m_form.UsedTime;
        break;
    }
    if (label->text() == qt)
        return;
    label->setText(qt);
    label->adjustSize(); // the labels size themselves to their text
}

bool MainFormElements::randomSample() const
{
    return m_form.CheckBox1->isChecked();
}

bool MainFormElements::enabled(core::SwitchElement element) const
{
    switch (element) {
    case core::SwitchElement::Button1:
        return m_form.Button1->isEnabled();
    case core::SwitchElement::N2:
        return m_form.N2->isEnabled();
    case core::SwitchElement::UpDown1:
        return m_form.UpDown1->isEnabled();
    case core::SwitchElement::UpDown2:
        return m_form.UpDown2->isEnabled();
    case core::SwitchElement::Timer1:
        return m_timer.isActive();
    }
    return false;
}

void MainFormElements::setEnabled(core::SwitchElement element, bool on)
{
    switch (element) {
    case core::SwitchElement::Button1:
        m_form.Button1->setEnabled(on);
        return;
    case core::SwitchElement::N2:
        m_form.N2->setEnabled(on);
        return;
    case core::SwitchElement::UpDown1:
        m_form.UpDown1->setEnabled(on);
        return;
    case core::SwitchElement::UpDown2:
        m_form.UpDown2->setEnabled(on);
        return;
    case core::SwitchElement::Timer1:
        // Enabling a running timer leaves its phase alone, as the original's timer did.
        if (!on)
            m_timer.stop();
        else if (!m_timer.isActive())
            m_timer.start();
        return;
    }
}

void MainFormElements::setFocus(core::FocusElement element)
{
    switch (element) {
    case core::FocusElement::Edit1:
        m_form.Edit1->setFocus(Qt::OtherFocusReason);
        return;
    case core::FocusElement::MaskEdit1:
        m_form.MaskEdit1->setFocus(Qt::OtherFocusReason);
        return;
    case core::FocusElement::RichEdit2:
        m_form.RichEdit2->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void MainFormElements::setInputLocked(bool locked)
{
    for (QLineEdit* box : {m_form.Edit1, m_form.MaskEdit1}) {
        box->setReadOnly(locked);
        LockedBoxGuard::lockChanged(box);
    }
    m_form.RichEdit2->setPasteAllowed(!locked);
}

const core::AnsiString& MainFormElements::sampleText() const
{
    return m_form.RichEdit1->text();
}

void MainFormElements::loadSample(const core::RichText& content)
{
    m_form.RichEdit1->loadContent(content);
}

void MainFormElements::colourSample(std::size_t redBytes)
{
    m_form.RichEdit1->colourPrefix(redBytes);
}

const core::AnsiString& MainFormElements::typedText() const
{
    return m_form.RichEdit2->text();
}

std::size_t MainFormElements::takeUnchangedBytes()
{
    // Both boxes start a new count, whichever changed.
    const std::size_t sample = m_form.RichEdit1->takeUnchanged();
    const std::size_t typed = m_form.RichEdit2->takeUnchanged();
    return std::min(sample, typed);
}

core::TypedChange MainFormElements::takeTypedChange()
{
    return m_form.RichEdit2->takeChange();
}

void MainFormElements::setTypedText(const core::AnsiString& text)
{
    QString lines = toQt(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_form.RichEdit2->setPlainText(lines);
    m_form.RichEdit2->moveCursor(QTextCursor::End);
}

void MainFormElements::clearTypedText()
{
    m_form.RichEdit2->clear();
}

bool MainFormElements::typingReadOnly() const
{
    return m_form.RichEdit2->isReadOnly();
}

void MainFormElements::setTypingReadOnly(bool readOnly)
{
    m_form.RichEdit2->setReadOnly(readOnly);
    if (m_form.RichEdit2->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    // Locked first: an input method commits its open text when it is reset (fcitx5 does),
    // and the locked box drops that commit.
    if (readOnly)
        m_form.RichEdit2->discardPreedit();
}

bool MainFormElements::clipboardHasText()
{
    for (const QClipboard::Mode mode : clipboardModes())
        if (offersText(mode))
            return true;
    return false;
}

void MainFormElements::clearClipboard()
{
    // Each clipboard that offers text is emptied; one that holds only a picture is left alone.
    for (const QClipboard::Mode mode : clipboardModes())
        if (offersText(mode))
            QGuiApplication::clipboard()->clear(mode);
}

void MainFormElements::showMessage(const core::AnsiString& text)
{
    frame::ShowMessage(toQt(text));
}

void MainFormElements::showError(const core::Exception& error)
{
    frame::reportError(error);
}

int MainFormElements::askChoice(const core::AnsiString& text,
                                const std::vector<core::AnsiString>& choices)
{
    QStringList buttons;
    for (const core::AnsiString& choice : choices)
        buttons << toQt(choice);
    return frame::AskChoice(toQt(text), buttons);
}

} // namespace quarvel::ui
