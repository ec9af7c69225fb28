// The main window's Win32 controls as the typing test's working elements.
#pragma once

#include "core/main_elements.h"

#include <windows.h>

namespace quarvel::win {

class TMainForm;

/** Implements the element operations on the controls of the main window. */
class WinElements : public core::MainElements
{
public:
    explicit WinElements(TMainForm& form);

    core::AnsiString text(core::TextElement element) const override;
    void setText(core::TextElement element, const core::AnsiString& text) override;
    bool randomSample() const override;
    bool enabled(core::SwitchElement element) const override;
    void setEnabled(core::SwitchElement element, bool on) override;
    void setFocus(core::FocusElement element) override;
    void setInputLocked(bool locked) override;
    const core::AnsiString& sampleText() const override;
    void loadSample(const core::RichText& content) override;
    void colourSample(std::size_t redBytes) override;
    const core::AnsiString& typedText() const override;
    std::size_t takeUnchangedBytes() override;
    core::TypedChange takeTypedChange() override;
    void setTypedText(const core::AnsiString& text) override;
    void clearTypedText() override;
    bool typingReadOnly() const override;
    void setTypingReadOnly(bool readOnly) override;
    bool clipboardHasText() override;
    void clearClipboard() override;
    void showMessage(const core::AnsiString& text) override;
    void showError(const core::Exception& error) override;
    int askChoice(const core::AnsiString& text,
                  const std::vector<core::AnsiString>& choices) override;

private:
    HWND control(core::TextElement element) const;
    /** Opens the Windows clipboard, waiting a moment for a program that holds it. */
    void openClipboard() const;

    TMainForm& m_form;
};

} // namespace quarvel::win
