// The main window's widgets as the typing test's working elements.
#pragma once

#include "core/main_elements.h"

class QMainWindow;
class QTimer;

namespace Ui {
class TMainForm;
}

namespace quarvel::ui {

/** Implements the element operations on the widgets of the main window's form. */
class MainFormElements : public core::MainElements
{
public:
    MainFormElements(QMainWindow& window, Ui::TMainForm& form, QTimer& timer);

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
    QMainWindow& m_window;
    Ui::TMainForm& m_form;
    QTimer& m_timer;
};

} // namespace quarvel::ui
