// Each element operation is one control call; texts cross into UTF-16 here.
#include "win_elements.h"

#include "core/errors.h"
#include "dialogs.h"
#include "locked_edit.h"
#include "main_window.h"
#include "sample_box.h"
#include "typing_box.h"
#include "wide_text.h"
#include "window_text.h"

#include <algorithm>

namespace quarvel::win {
namespace {

using core::TextElement;

/** Text in any of the forms a box could paste. */
bool clipboardOffersText()
{
    static const UINT rtf = RegisterClipboardFormatW(L"Rich Text Format");
    static const UINT html = RegisterClipboardFormatW(L"HTML Format");
    for (const UINT format : {UINT{CF_UNICODETEXT}, UINT{CF_TEXT}, UINT{CF_OEMTEXT}, rtf, html})
        if (format && IsClipboardFormatAvailable(format))
            return true;
    return false;
}

} // namespace

WinElements::WinElements(TMainForm& form) : m_form(form) {}

HWND WinElements::control(TextElement element) const
{
    const MainControls& c = m_form.controls();
    switch (element) {
    case TextElement::Caption:
        return c.window;
    case TextElement::Edit1:
        return c.Edit1;
    case TextElement::MaskEdit1:
        return c.MaskEdit1;
    case TextElement::MaskEdit3:
        return c.MaskEdit3;
    case TextElement::srzs:
        return c.srzs;
    case TextElement::jczs:
        return c.jczs;
    case TextElement::cwzs:
        return c.cwzs;
    case TextElement::szdf:
        return c.szdf;
    case TextElement::SetTime:
        return c.SetTime;
    case TextElement::UsedTime:
        return c.UsedTime;
    }
    return nullptr;
}

core::AnsiString WinElements::text(TextElement element) const
{
    return windowText(control(element));
}

void WinElements::setText(TextElement element, const core::AnsiString& text)
{
    const HWND target = control(element);
    const std::wstring wide = wideFromAnsi(text);
    switch (element) {
    case TextElement::Edit1:
        m_form.controls().Edit1Lock->setText(wide.c_str());
        return;
    case TextElement::MaskEdit1:
        m_form.controls().MaskEdit1Lock->setText(wide.c_str());
        return;
    case TextElement::Caption:
    case TextElement::MaskEdit3:
        SetWindowTextW(target, wide.c_str());
        return;
    default:
        break;
    }
    if (windowText(target) == text)
        return;
    m_form.setLabelText(target, wide); // the labels size themselves to their text
}

bool WinElements::randomSample() const
{
    return SendMessageW(m_form.controls().CheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool WinElements::enabled(core::SwitchElement element) const
{
    const MainControls& c = m_form.controls();
    switch (element) {
    case core::SwitchElement::Button1:
        return IsWindowEnabled(c.Button1) != 0;
    case core::SwitchElement::N2:
        return (GetMenuState(c.N1, kN2, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    case core::SwitchElement::UpDown1:
        return IsWindowEnabled(c.UpDown1) != 0;
    case core::SwitchElement::UpDown2:
        return IsWindowEnabled(c.UpDown2) != 0;
    case core::SwitchElement::Timer1:
        return c.timerActive;
    }
    return false;
}

void WinElements::setEnabled(core::SwitchElement element, bool on)
{
    MainControls& c = m_form.controls();
    switch (element) {
    case core::SwitchElement::Button1:
        EnableWindow(c.Button1, on);
        return;
    case core::SwitchElement::N2:
        EnableMenuItem(c.N1, kN2, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
        return;
    case core::SwitchElement::UpDown1:
        EnableWindow(c.UpDown1, on);
        return;
    case core::SwitchElement::UpDown2:
        EnableWindow(c.UpDown2, on);
        return;
    case core::SwitchElement::Timer1:
        // Enabling a running timer leaves its phase alone, as the original's timer did.
        if (!on && c.timerActive)
            KillTimer(c.window, kTimer1);
        else if (on && !c.timerActive)
            SetTimer(c.window, kTimer1, 1000, nullptr);
        c.timerActive = on;
        return;
    }
}

void WinElements::setFocus(core::FocusElement element)
{
    const MainControls& c = m_form.controls();
    switch (element) {
    case core::FocusElement::Edit1:
        SetFocus(c.Edit1);
        return;
    case core::FocusElement::MaskEdit1:
        SetFocus(c.MaskEdit1);
        return;
    case core::FocusElement::RichEdit2:
        SetFocus(c.RichEdit2->handle());
        return;
    }
}

void WinElements::setInputLocked(bool locked)
{
    MainControls& c = m_form.controls();
    c.Edit1Lock->setLocked(locked);
    c.MaskEdit1Lock->setLocked(locked);
    c.RichEdit2->setPasteAllowed(!locked);
    c.RichEdit2->setTypedOnly(locked);
}

const core::AnsiString& WinElements::sampleText() const
{
    return m_form.controls().RichEdit1->text();
}

void WinElements::loadSample(const core::RichText& content)
{
    m_form.controls().RichEdit1->load(content);
}

void WinElements::colourSample(std::size_t redBytes)
{
    m_form.controls().RichEdit1->colourPrefix(redBytes);
}

const core::AnsiString& WinElements::typedText() const
{
    return m_form.controls().RichEdit2->text();
}

std::size_t WinElements::takeUnchangedBytes()
{
    // Both boxes start a new count, whichever changed.
    const std::size_t sample = m_form.controls().RichEdit1->takeUnchanged();
    const std::size_t typed = m_form.controls().RichEdit2->takeUnchanged();
    return std::min(sample, typed);
}

core::TypedChange WinElements::takeTypedChange()
{
    return m_form.controls().RichEdit2->takeChange();
}

void WinElements::setTypedText(const core::AnsiString& text)
{
    m_form.controls().RichEdit2->setText(text);
}

void WinElements::clearTypedText()
{
    m_form.controls().RichEdit2->setText({});
}

bool WinElements::typingReadOnly() const
{
    return m_form.controls().RichEdit2->readOnly();
}

void WinElements::setTypingReadOnly(bool readOnly)
{
    m_form.controls().RichEdit2->setReadOnly(readOnly);
}

void WinElements::openClipboard() const
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenClipboard(m_form.controls().window))
            return;
        Sleep(10);
    }
    throw core::EClipboardError();
}

bool WinElements::clipboardHasText()
{
    openClipboard();
    const bool text = clipboardOffersText();
    CloseClipboard();
    return text;
}

void WinElements::clearClipboard()
{
    // A clipboard that offers text is emptied; one that holds only a picture is left alone.
    openClipboard();
    if (clipboardOffersText())
        EmptyClipboard();
    CloseClipboard();
}

void WinElements::showMessage(const core::AnsiString& text)
{
    win::showMessage(text);
}

void WinElements::showError(const core::Exception& error)
{
    win::reportError(error);
}

int WinElements::askChoice(const core::AnsiString& text,
                           const std::vector<core::AnsiString>& choices)
{
    return win::askChoice(text, choices);
}

} // namespace quarvel::win
