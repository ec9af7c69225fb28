// A plain model of the main window's working elements, with the window's starting values.
#pragma once

#include "core/main_elements.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::testing {

using core::AnsiString;

/** Holds every element as a value; records messages and focus changes. */
class ElementModel : public core::MainElements
{
public:
    ElementModel();

    AnsiString text(core::TextElement element) const override;
    void setText(core::TextElement element, const AnsiString& text) override;
    bool randomSample() const override { return checkBox1; }
    bool enabled(core::SwitchElement element) const override;
    void setEnabled(core::SwitchElement element, bool on) override;
    void setFocus(core::FocusElement element) override { focus = element; }
    void setInputLocked(bool locked) override { inputLocked = locked; }
    const AnsiString& sampleText() const override { return sample.text; }
    void loadSample(const core::RichText& content) override;
    void colourSample(std::size_t bytes) override { redBytes = bytes; }
    const AnsiString& typedText() const override { return typed; }
    /** Compares with the texts of the previous call: the model may be changed anyhow. */
    std::size_t takeUnchangedBytes() override;
    /**
     * What type() changed since the previous call, by the common start and end of the texts
     * before and after; a text set by hand is no change (the scoring bench sets one and scores
     * it again and again, which must cost no comparison here).
     */
    core::TypedChange takeTypedChange() override;
    void setTypedText(const AnsiString& text) override { type(text); }
    void clearTypedText() override;
    bool typingReadOnly() const override { return readOnly; }
    void setTypingReadOnly(bool on) override { readOnly = on; }
    bool clipboardHasText() override;
    void clearClipboard() override;
    void showMessage(const AnsiString& message) override;
    /** Kept in `messages` too, as "error: " and the error's message, so that the order shows. */
    void showError(const core::Exception& error) override;
    /** Answers with the next of `answers`; a question nobody answers is a fault of the test. */
    int askChoice(const AnsiString& text, const std::vector<AnsiString>& choices) override;

    /**
     * The typist types: replaces RichEdit2's text and raises its change event, the change
     * having come by `route` (a key, or an input method's commit).
     */
    void type(const AnsiString& text, core::EditRoute route = core::EditRoute::Key);
    /** The server's time of the key each change of type() came from; none: no key's. */
    std::optional<std::uint32_t> keyTime = std::nullopt;

    /** Runs for every change of RichEdit2, as the window's change event does. */
    std::function<void()> onTypedTextChange;
    /** Runs inside showMessage, as a modal box's loop would. */
    std::function<void(const AnsiString&)> onMessage;

    bool checkBox1 = false;
    core::RichText sample;
    std::size_t redBytes = 0;
    AnsiString typed;
    bool readOnly = false;
    bool inputLocked = false; ///< Edit1 and MaskEdit1 read-only
    core::FocusElement focus = core::FocusElement::Edit1;
    int samplesLoaded = 0;

    bool clipboardText = false;   ///< the clipboard offers text
    bool clipboardOther = false;  ///< the clipboard holds something else (a picture)
    bool clipboardLocked = false; ///< another program holds the clipboard
    std::vector<AnsiString> messages;
    std::vector<AnsiString> errorDetails;         ///< the detail of every error shown, in order
    std::vector<AnsiString> questions;            ///< every askChoice text, in order
    std::vector<std::vector<AnsiString>> choices; ///< the buttons each question offered
    std::deque<int> answers;

private:
    std::map<core::TextElement, AnsiString> m_texts;
    AnsiString m_seenSample;
    AnsiString m_seenTyped;
    bool m_seen = false;
    AnsiString m_changeSeen; ///< RichEdit2's text before type() changed it, when it did
    bool m_changed = false;  ///< type() changed it since the previous takeTypedChange
    core::EditRoute m_route = core::EditRoute::Key;
    std::map<core::SwitchElement, bool> m_enabled;
};

} // namespace quarvel::testing
